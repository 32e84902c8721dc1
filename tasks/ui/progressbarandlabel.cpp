/*
 * Builds one device's progress row in code and moves it through its states. setup stores the
 * serial and sets the first text, then setUpdating, setComplete or setFailed rewrite the label
 * from that stored serial. Only setComplete sets the done flag.
 */
#include "progressbarandlabel.h"

#include "taskicons.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

ProgressBarAndLabel::ProgressBarAndLabel(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Form>())
{
    setupForm();
}

ProgressBarAndLabel::~ProgressBarAndLabel() = default;

void ProgressBarAndLabel::setupForm()
{
    setObjectName(QStringLiteral("ProgressBarAndLabel"));
    setWindowTitle(QStringLiteral("Form"));
    // Only a starting size; the fixed vertical policy keeps the row from stretching vertically.
    resize(249, 207);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_form->gridLayout = new QGridLayout(this);
    m_form->gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_form->firmwareUpdateStatusLabel = new QLabel(this);
    m_form->firmwareUpdateStatusLabel->setObjectName(QStringLiteral("firmwareUpdateStatusLabel"));
    m_form->gridLayout->addWidget(m_form->firmwareUpdateStatusLabel, 0, 0);
    m_form->iconStatus = new QLabel(this);
    m_form->iconStatus->setObjectName(QStringLiteral("iconStatus"));
    m_form->gridLayout->addWidget(m_form->iconStatus, 0, 1);

    QProgressBar *bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("firmwareUpdateProgressBar"));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setMinimumSize(0, 0);
    bar->setLayoutDirection(Qt::LeftToRight);
    bar->setAutoFillBackground(false);
    // A maximum of 0 with the minimum at 0 makes the bar show a busy indicator until a state
    // method sets a real range.
    bar->setMaximum(0);
    bar->setValue(-1);
    bar->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    m_form->firmwareUpdateProgressBar = bar;
    // The bar spans both columns, under the label and the icon.
    m_form->gridLayout->addWidget(bar, 1, 0, 1, 2);
}

void ProgressBarAndLabel::setup(const QString &prefix, const QString &serialNumber)
{
    m_serialNumber = serialNumber;
    m_form->firmwareUpdateStatusLabel->setText(prefix + QLatin1Char(' ') + serialNumber);
}

void ProgressBarAndLabel::setUpdating()
{
    // Range 0..0 puts the bar back into its busy state, for example after setFailed had set
    // 0..100.
    m_form->firmwareUpdateProgressBar->setRange(0, 0);
    m_form->firmwareUpdateProgressBar->setValue(0);
    m_form->firmwareUpdateStatusLabel->setText(kUpdatingText + QLatin1Char(' ') + m_serialNumber);
}

void ProgressBarAndLabel::setComplete()
{
    m_done = true;
    m_form->firmwareUpdateProgressBar->setRange(0, 100);
    m_form->firmwareUpdateProgressBar->setValue(100);
    setStatus(kCompleteText, TaskIcons::kOk);
}

void ProgressBarAndLabel::setFailed()
{
    m_form->firmwareUpdateProgressBar->setRange(0, 100);
    m_form->firmwareUpdateProgressBar->setValue(0);
    setStatus(kFailedText, TaskIcons::kCancel3);
}

// The serial comes from setup; if setup was never called, the line ends with a bare space. A path
// that loads no image gives a null pixmap, so the icon stays empty.
void ProgressBarAndLabel::setStatus(const QString &text, const QString &iconPath)
{
    m_form->firmwareUpdateStatusLabel->setText(text + QLatin1Char(' ') + m_serialNumber);
    m_form->iconStatus->setPixmap(loadTaskIcon(iconPath).scaled(kStatusIconSize, kStatusIconSize,
                                                                Qt::KeepAspectRatio, Qt::FastTransformation));
}
