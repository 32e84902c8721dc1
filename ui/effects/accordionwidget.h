#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QVBoxLayout;

// A collapsible section: a check box header and a group box below it that is
// shown while the header is checked. Nothing in the program places it yet;
// it is kept complete for forms that need it.
class AccordionWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(AccordionWidget)

public:
    explicit AccordionWidget(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QCheckBox *header() const { return m_header; }
    QGroupBox *contents() const { return m_contents; }
    // Where the section's own widgets go.
    QVBoxLayout *contentsLayout() const { return m_contentsLayout; }

public Q_SLOTS:
    void on_headerAccordion_toggled(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCheckBox *m_header = nullptr;
    QGroupBox *m_contents = nullptr;
    QVBoxLayout *m_contentsLayout = nullptr;
};
