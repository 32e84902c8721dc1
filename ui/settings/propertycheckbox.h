#pragma once

#include "propertywidget.h"

class QCheckBox;

// An on/off property, reported as "1" or "0".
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

    bool storedState() const { return m_storedState; }

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onCheckStateChanged(Qt::CheckState state);

protected:
    void onUndo() override;

private:
    QCheckBox *m_checkBox;
    bool m_storedState = false;
};
