/*
 * Maps a main page's caption to its fixed HTML help text and rewrites a help text's FONT size
 * markup into span styles in points. MainHelpText compares the caption with the MainPages
 * constants one after another and returns the first match's text, built by Joined from the lines
 * it was written in. HelpTextForLabel works on any such text on its own and returns it unchanged
 * when it holds no FONT markup.
 */
#include "MainHelpTexts.h"

#include <QRegularExpression>
#include <QStringList>

#include "MainFormRules.h"

namespace {

// The texts are kept as the lines they were written in and joined with blanks.
QString Joined(std::initializer_list<const char*> lines)
{
    // Each line is decoded as UTF-8 and joined with one blank, so lines written without trailing
    // spaces still read as one text. For example, {"a<br/>", "b"} gives "a<br/> b", and an empty
    // list gives an empty string.
    QStringList parts;
    for (const char* line : lines)
        parts << QString::fromUtf8(line);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The comparisons are exact and case-sensitive, so a caption that differs in any character, such
// as "1. text input", falls through to the empty result.
QString MainHelpText(const QString& pageCaption)
{
    using namespace MainPages;
    // Of these texts, only this one carries FONT markup, which HelpTextForLabel turns into a point
    // size.
    if (pageCaption == Introduction)
        return Joined({
            "<FONT size=\"10\">Welcome!<br/>",
            "<br/>",
            "This program has been designed to help you convert plaintext lists of items into nicely",
            "formatted output for your blog or forum posts, where each item",
            "is hyperlinked to one or more websites.<br/>",
            "<br/>",
            "You can customize the output format and the preferred domains that are linked to.<br/>",
            "<br/>",
            "It can also generate lists that include your own affiliate links for shopping sites.",
            "</FONT>",
        });
    if (pageCaption == TextInput)
        return Joined({
            "Here you write (or paste) your plain text list of items, one on each line.",
            "Each line will be linked to one or more websites, based on a search for the item.<br/>",
            "<br/>",
            "On the next tab you can control how these lines are parsed and manipulted prior to searching.",
        });
    if (pageCaption == ManipulateInput)
        return Joined({
            "On this page you can customize the way that your original text input lines are parsed.<br/>",
            "<br/>",
            "Here you can remove extraneous text on your input lines (e.g. line numbers),",
            "or parse your input lines so that different parts are used for display vs. search.",
            "Note that scripts are performed in the order listed.",
        });
    if (pageCaption == ParsedInputLines)
        return Joined({
            "This list shows you how your input lines have been parsed into a display label and search terms.",
            "If you have not enabled any input manipulation scripts, this will simply be your original list.<br/>",
            "<br/>",
            "If you have configured one or more input manipulation scripts on the previous tab,",
            "you can check here that your items were parsed correctly.<br/>",
            "<br/>",
            "Tip: Use the \"Just Parse Input\" button below to just quickly evaluate the result of changng",
            "input manipulation scripts.",
        });
    if (pageCaption == SearchConfiguration)
        return Joined({
            "On this page you can customize the web searches that are conducted for the items in your list.<br/>",
            "<br/>",
            "You must enable at least one search script, but you are free to combine",
            "multiple parameterized search scripts.  Duplicates will be automatically removed.",
        });
    // The caption compared here is the string in MainPages, so renaming the page means changing it
    // there; this function needs no change.
    if (pageCaption == ScoreOverides)
        return Joined({
            "On this page you can configure pattern-based overides of result scores.",
            "By adjusting scores you will change the order that items are displayed",
            "when generating output, and more importantly you can hide results that",
            "match certain patterns, <i>by setting their scores to less than zero</i>. <br/>",
            "<br/>",
            "<b>url=shop.example.com|||score=+200</b><br/>",
            "The line above adds 200 to the score of every result whose url contains shop.example.com.",
            "<br/>",
            "<br/>",
            "Note: When you check and uncheck results in the Result Grid, entries will be added",
            "and removed from this list automatically, so that your preferences will",
            "be remembered between runs.<br/>",
        });
    if (pageCaption == PostProcess)
        return Joined({
            "Here you can configure some post-processing to perform on your search results,",
            "which can be used to adjust result scores, and add information to",
            "result links or labels.<br/>",
            "<br/>Note that multiple results will be displayed with highest scores at top, and",
            "scores with negative values are not enabled by default.",
        });
    if (pageCaption == ResultGrid)
        return Joined({
            "This grid shows the complete search results for your items, grouped by the original item.",
            "Double-click on a result to open its web page in your default browser.<br/>",
            "<br/>",
            "By checking and unchecking results you create entries in the Score Overides tab (which is preserved "
            "across runs).<br/>",
            "<br/>",
            "Although not sorted by score in the grid, when generating output,",
            "multiple results for each group will be sorted and displayed in order",
            "of highest score, and results with scores below threshold will <b>not</b> be listed.",
        });
    if (pageCaption == OutputConfiguration)
        return Joined({
            "On this tab you must select one <b>and only one</b> output formatting script.<br/>",
            "<br/>",
            "Note that while you cannot enabled more than one output script at a time,",
            "you may create several script configuration entries here to switch between,",
            "as long as you only enable one output script for any given run.",
        });
    if (pageCaption == OutputPreview)
        return Joined({
            "This page shows you a preview of your final output, rendered as both plaintext and in a live web "
            "browser control.",
        });
    // Any caption not matched above, including an empty one, gets an empty text.
    return {};
}

QString HelpTextForLabel(const QString& helpText)
{
    // Both expressions are static, so each is built once and shared by every later call. The
    // capture group holds the size's digits. The opening tag must be written exactly as size="N"
    // in double quotes with no other attributes; only the letter case may vary.
    static const QRegularExpression fontSize(QStringLiteral("<FONT size=\"(\\d+)\">"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fontEnd(QStringLiteral("</FONT>"), QRegularExpression::CaseInsensitiveOption);
    // Most texts have no FONT markup, and the expressions are compiled on first use.
    if (!helpText.contains(QLatin1String("FONT"), Qt::CaseInsensitive))
        return helpText;
    // The caller's text is copied before it is changed, so the help text passed in stays as it
    // was.
    QString text = helpText;
    // In the replacement, \1 stands for the captured digits. For example, <FONT size="10">Welcome!
    // becomes <span style="font-size:10pt">Welcome!
    text.replace(fontSize, QStringLiteral("<span style=\"font-size:\\1pt\">"));
    // Closing tags are replaced on their own, whatever their opening tag looked like.
    text.replace(fontEnd, QStringLiteral("</span>"));
    return text;
}
