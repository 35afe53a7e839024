#pragma once

// Pure rules of applying the options to the main window.

class TLongLineTextEdit;

// Output panes wrap at their width when the option is checked, else not at all.
void ApplyOutputWordWrap(TLongLineTextEdit* pane, bool wrap);
