#pragma once
#include <QString>
#include <vector>

// What a "boxes" report computes (the profit summary, the daily cash report):
// one set of named figures, each shown in a labelled box as "0.00" and
// offered to the print template as a variable of its key.
struct Figure
{
    QString key;   // the print variable ("XSJE") and the box's objectName
    QString label; // the box's label ("销售出库单：")
    double value = 0;
};

struct Figures
{
    std::vector<Figure> items; // in the order the boxes stand

    // Sets a figure, adding it at the end when it is new.
    void set(const QString &key, const QString &label, double value);
    // 0 for a figure not computed (an aggregate over no rows is 0 too).
    double value(const QString &key) const;
    const Figure *find(const QString &key) const;
    // A figure as its box and the print show it: "0.00".
    static QString text(double value);
};

// A group of boxes under a title (" 汇总情况 "): the key and label of each
// box (their values unused).
struct FigureGroup
{
    QString title; // empty: the boxes stand without a frame
    std::vector<Figure> boxes;
};
