#pragma once

#include "propertywidget.h"

class QCheckBox;

// An on/off property, reported as "1" or "0". A value that is no number
// ("--": unknown, or differing between devices) shows the box partly
// checked, never the state of the device shown before; the user's first
// click turns it on, and from then on it toggles between on and off.
class PropertyCheckBox : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyCheckBox)

public:
    static constexpr int kMaximumWidth = 648;
    static constexpr int kUndoOffset = 388;
    static constexpr int kIconSize = 24;

    explicit PropertyCheckBox(QWidget *parent = nullptr);
    ~PropertyCheckBox() override;

    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void setEditorToolTip(const QString &text) override;

    bool storedState() const { return m_storedState == Qt::Checked; }
    // Whether the stored value is unknown (the box shows partly checked).
    bool storedUnknown() const { return m_storedState == Qt::PartiallyChecked; }

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onCheckStateChanged(Qt::CheckState state);

protected:
    void onUndo() override;

private:
    QCheckBox *m_checkBox;
    void showState(Qt::CheckState state);

    Qt::CheckState m_storedState = Qt::Unchecked;
};
