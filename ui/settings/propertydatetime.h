#pragma once

#include "propertywidget.h"

#include <QDateTime>

class QDateTimeEdit;

// A date and time, exchanged as text in Qt's text date form. The mouse
// wheel edits it like any other user change.
class PropertyDateTime : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyDateTime)

public:
    explicit PropertyDateTime(QWidget *parent = nullptr);
    ~PropertyDateTime() override;

    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void setReadOnly(bool readOnly) override;

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onValueChanged();
    void onUndo() override;

private:
    QDateTimeEdit *m_editor;
    QDateTime m_stored;
};
