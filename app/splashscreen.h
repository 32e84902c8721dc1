#pragma once

#include <QSplashScreen>

// The start-up picture: the built-in splash image with the version line and
// the rights notice painted near its bottom edge. Stays on top until
// `killSplash`.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    static constexpr int kShowMilliseconds = 2000;

    SplashScreen();

public Q_SLOTS:
    void killSplash();

protected:
    void drawContents(QPainter *painter) override;
};
