/*
 * Builds the shared dialog frame. The constructor makes the layout and the button box. The box
 * joins the layout only when the subclass calls finishLayout after adding its own widgets, which
 * keeps it at the bottom.
 */
#include "preferencedialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

PreferenceDialog::PreferenceDialog(const QString &title, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
    , m_layout(new QVBoxLayout(this))
    , m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(title);
    m_layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void PreferenceDialog::finishLayout()
{
    m_layout->addWidget(m_buttonBox);
}
