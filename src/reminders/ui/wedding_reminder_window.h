#pragma once
#include "ui/grid_window.h"

class QLineEdit;

// 婚期提醒: the members whose wedding day lies in the coming days, edited as in
// the member list. "显示最近" [dayBox] "天以内要拍摄的单据"; "汇总[&H]"
// ("summaryButton") reads the box and lists them again (asking first about
// unsaved edits); the box is remembered in [XSD] HQTX as typed. Export needs
// right 18. Closing with unsaved edits asks the grid family's question; a save
// that fails there says why and keeps the window open with the edits.
class TBBHQTX : public GridWindow
{
    Q_OBJECT
public:
    explicit TBBHQTX(QWidget *parent = nullptr);

public Q_SLOTS:
    // "汇总[&H]": false when the box holds no whole number (the list stays) or the user kept the edits.
    bool summary();

protected:
    void exportRequested() override;
};
