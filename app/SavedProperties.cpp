/*
 * Reads and restores a form's saved settings one entry at a time, and saves and restores a
 * window's place on screen. An entry's key begins with a control's object name, and the control is
 * looked up among the form's descendants. The entry's kind decides which widget type is tried and
 * how the value is kept: integers from combo boxes or number edits, text from line edits, check
 * boxes as "True" or "False", tab pages by object name. An apply call that returns false has
 * changed nothing.
 */
#include "SavedProperties.h"

#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include "KvWholeNumbers.h"

namespace {

QString ComponentOf(const TSavedProperty& entry)
{
    // The part before the first dot is the object name: "Box.Checked" looks for a child named
    // "Box".
    return QString::fromLatin1(entry.key).section(QLatin1Char('.'), 0, 0);
}

template <typename Control>
Control* FindControl(const QWidget* form, const TSavedProperty& entry)
{
    // findChild searches all descendants, not only direct children; a null form finds nothing.
    return form ? form->findChild<Control*>(ComponentOf(entry)) : nullptr;
}

std::optional<TIniValue> ReadInteger(const QWidget* form, const TSavedProperty& entry)
{
    // A combo box is tried first, and it saves its index, not its text.
    if (const auto* box = FindControl<QComboBox>(form, entry))
        return IniNumber(box->currentIndex());
    // A number edit holds an int: an empty box is 0, and a number typed beyond the
    // range is kept as the range's end, so that it reads back as what it meant.
    if (const auto* edit = FindControl<QLineEdit>(form, entry))
        return IniNumber(ReadSaturatedDecimal<int>(edit->text().trimmed().toStdString()).value_or(0));
    return std::nullopt;
}

bool ApplyInteger(QWidget* form, const TSavedProperty& entry, const TIniValue& value)
{
    const std::optional<int64_t> number = value.AsInteger();
    if (!number)
        return false;
    if (auto* box = FindControl<QComboBox>(form, entry)) {
        // An index outside the box's items is refused, leaving the current choice as it is.
        if (*number < 0 || *number >= box->count())
            return false;
        box->setCurrentIndex(static_cast<int>(*number));
        return true;
    }
    if (auto* edit = FindControl<QLineEdit>(form, entry)) {
        const QString text = QString::number(SaturatedTo<int>(*number));
        int position = 0;
        QString checked = text;
        // The number goes in only if the edit's own validator accepts it whole; validate may
        // change its argument, so it checks a copy.
        if (edit->validator() && edit->validator()->validate(checked, position) != QValidator::Acceptable)
            return false;
        edit->setText(text);
        return true;
    }
    return false;
}

bool ApplyPage(QWidget* form, const TSavedProperty& entry, const TIniValue& value)
{
    auto* pages = FindControl<QTabWidget>(form, entry);
    const QString name = QString::fromStdString(value.AsText());
    for (int i = 0; pages && i < pages->count(); ++i) {
        // Pages are matched by object name, so a saved page still opens after tabs are reordered;
        // a name that no page has returns false.
        if (pages->widget(i)->objectName() == name) {
            pages->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

std::vector<TPlacementRect> AvailableScreenAreas()
{
    std::vector<TPlacementRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The available geometry leaves out the panels and docks that the desktop reserves.
        const QRect area = screen->availableGeometry();
        areas.push_back({area.left(), area.top(), area.width(), area.height()});
    }
    return areas;
}

} // namespace

std::optional<TIniValue> ReadSavedProperty(const QWidget* form, const TSavedProperty& entry)
{
    switch (entry.kind) {
    case TSavedKind::Integer:
        return ReadInteger(form, entry);
    case TSavedKind::Text:
        if (const auto* edit = FindControl<QLineEdit>(form, entry))
            return IniText(edit->text().toStdString());
        return std::nullopt;
    case TSavedKind::Check:
        if (const auto* box = FindControl<QCheckBox>(form, entry))
            return IniText(box->isChecked() ? "True" : "False");
        return std::nullopt;
    case TSavedKind::Page:
        if (const auto* pages = FindControl<QTabWidget>(form, entry); pages && pages->currentWidget())
            return IniText(pages->currentWidget()->objectName().toStdString());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool ApplySavedProperty(QWidget* form, const TSavedProperty& entry, const TIniValue& value)
{
    switch (entry.kind) {
    case TSavedKind::Integer:
        return ApplyInteger(form, entry, value);
    case TSavedKind::Text:
        if (auto* edit = FindControl<QLineEdit>(form, entry)) {
            edit->setText(QString::fromStdString(value.AsText()));
            return true;
        }
        return false;
    case TSavedKind::Check: {
        auto* box = FindControl<QCheckBox>(form, entry);
        const std::optional<bool> checked = value.AsTruth();
        if (box == nullptr || !checked)
            return false;
        box->setChecked(*checked);
        return true;
    }
    case TSavedKind::Page:
        return ApplyPage(form, entry, value);
    default:
        return false;
    }
}

TFormPlacement FormPlacementOf(const QWidget* window, bool minimised)
{
    // The normal geometry is the one a maximised or minimised window returns to; it is invalid
    // before the window has one, and then the current geometry is used.
    const QRect normal = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    const TShowState state = minimised              ? TShowState::Minimised
                             : window->isMaximized() ? TShowState::Maximised
                                                     : TShowState::Normal;
    return MakeFormPlacement(state, normal.left(), normal.top(), normal.width(), normal.height());
}

bool IsPlaced(const QWidget* window)
{
    // A window that Qt never saw moved, or one sitting exactly at the origin, counts as not yet
    // placed.
    return window->testAttribute(Qt::WA_Moved) && window->geometry().topLeft() != QPoint(0, 0);
}

bool HasPlace(const QWidget* window)
{
    return window->isVisible() || IsPlaced(window);
}

void ApplyFormPlacement(QWidget* window, const TFormPlacement& placement, TPlacementKind kind)
{
    if (window == nullptr)
        return;
    const QSize smallest = window->minimumSize();
    const TPlacementRect place =
        PlacementOnScreens(placement, AvailableScreenAreas(), {smallest.width(), smallest.height()});
    // SizeOnly keeps the window where it is and takes only the fitted width and height.
    if (kind == TPlacementKind::SizeOnly) {
        window->resize(place.width, place.height);
        return;
    }
    // State flags are cleared first so that setGeometry sets the normal geometry; the saved
    // minimised or maximised state is then laid over it.
    const Qt::WindowStates normal = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    window->setWindowState(normal);
    window->setGeometry(place.left, place.top, place.width, place.height);
    switch (ShowStateOf(placement.ShowCommand())) {
    case TShowState::Minimised:
        window->setWindowState(normal | Qt::WindowMinimized);
        break;
    case TShowState::Maximised:
        window->setWindowState(normal | Qt::WindowMaximized);
        break;
    case TShowState::Normal:
        break;
    }
}
