#pragma once

#include <QPointer>
#include <QWidget>

// The banner's place at the top of the settings page: a strip of the
// banner's one-line height that stays while the banner is hidden, so that
// the rows below never move when a message comes, changes or goes (the user
// may be typing into one and about to click the next). The banner, a child
// of the same page, lies over the strip; a message that needs more lines
// than the strip holds overlays the top of the rows instead of pushing them
// down.
class BannerSlot : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(BannerSlot)

public:
    // `banner` and the slot share their parent, the page.
    BannerSlot(QWidget *banner, int height, QWidget *parent);
    ~BannerSlot() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void placeBanner();

    QPointer<QWidget> m_banner;
};
