#pragma once

// Pure rules of applying the options to the main window.

class QPlainTextEdit;

// Output panes wrap at their width when the option is checked, else not at all.
void ApplyOutputWordWrap(QPlainTextEdit* pane, bool wrap);
