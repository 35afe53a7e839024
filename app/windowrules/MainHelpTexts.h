#pragma once

// The fixed help texts above the main pages, and the welcome text of the
// introduction page. They are HTML; the markup is part of each text.

#include <QString>

// The text for a page caption ("Introduction", "1. Text Input", ...); empty for a
// page without one.
QString MainHelpText(const QString& pageCaption);

// The help panels' markup gives FONT sizes in points, where Qt's rich text reads
// them as the HTML steps 1 to 7; this turns them into point sizes for a QLabel.
QString HelpTextForLabel(const QString& helpText);
