#pragma once

#include "propertywidget.h"

// A read-only value: a selectable label that can be marked as a substitute
// text ("Multiple"), which the style sheet greys. It reports nothing.
class PropertyText : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyText)

public:
    static constexpr int kMinimumWidth = 500;
    static constexpr int kValueWidth = 180;

    explicit PropertyText(QWidget *parent = nullptr);
    ~PropertyText() override;

    // Sets only the label: the row reports nothing, so it has no name.
    void setPropertyName(const QString &name) override;
    void setValue(const QString &value) override;
    void setEditorToolTip(const QString &text) override;
    void setPlaceholder(bool placeholder) override;

    QString value() const;

private:
    QLabel *m_valueLabel;
};
