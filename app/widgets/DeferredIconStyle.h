#pragma once

// The desktop's style, with one difference in timing: the icon of a toolbar or menu
// bar extension button is read the first time it is drawn or measured, not when the
// button is made. Every menu bar makes such a button, which shows only when the
// menus do not fit; reading its icon loads the image-format plugins, a cost the
// start-up would otherwise pay before the window appears.

#include <QProxyStyle>

class TDeferredIconStyle : public QProxyStyle
{
public:
    TDeferredIconStyle();

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// True for the standard icons that TDeferredIconStyle hands out unread.
bool IsDeferredStandardIcon(QStyle::StandardPixmap which);
