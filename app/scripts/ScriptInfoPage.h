#pragma once

// The information page of the script-entry dialog: what it says about the picked
// tool, the "View:" link to the tool's help file, and which links in it may open.

#include <string>

#include <QString>
#include <QUrl>

class TKvFileTool;

// The page while nothing is picked.
QString NoScriptSelectedPage();
// The page for a picked node whose tool is gone from the catalogue.
QString ScriptToolNotFoundPage();

// The tool's "info" with "%THISDIR%" and "%HELPFILE%" filled in, and a "View:" link to
// its help file when it has one and the info does not place the file itself.
QString ScriptInfoPage(const TKvFileTool& tool);

// The help file as a file URL: blanks, "#" and "%" in the folder are encoded.
QUrl HelpFileUrl(const std::string& toolFolder, const std::string& helpFile);

// The tool's help file as a path; empty when it names none.
std::string ScriptHelpFilePath(const TKvFileTool& tool);

// What a click on a link of the page opens: a web or mail address as it stands, a
// document inside the tool's own folder or the tool's own help file (which may lie
// elsewhere, as the program's help file does for the shipped tools) by its path;
// empty for every other link.
std::string ScriptInfoLinkTarget(const QUrl& link, const std::string& toolFolder, const std::string& helpFile);
