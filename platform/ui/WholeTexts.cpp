#include "platform/ui/WholeTexts.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>

#include <algorithm>

namespace platform {

void widenColumnsToContents(QTableView* grid)
{
    grid->setWordWrap(false);
    QHeaderView* header = grid->horizontalHeader();
    // The view's public face: QTableView hides its override.
    const QAbstractItemView* view = grid;
    for (int column = 0; column < header->count(); ++column) {
        const int needed = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (grid->columnWidth(column) < needed)
            grid->setColumnWidth(column, needed);
    }
}

namespace {

QStyleOptionComboBox comboOption(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.currentText = box->currentText();
    return option;
}

} // namespace

void fitSample(QLineEdit* box, const QString& sample)
{
    const QFontMetrics metrics(box->font());
    // The frame and the text margins around the sample, and a character to spare.
    const QMargins margins = box->textMargins();
    const int frame = 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    box->setMinimumWidth(metrics.horizontalAdvance(sample) + metrics.averageCharWidth() + margins.left() +
                         margins.right() + frame);
    // The layout gives the box its minimum and shares out whatever room the window has beyond it.
    box->setSizePolicy(QSizePolicy::Ignored, box->sizePolicy().verticalPolicy());
}

void fitText(QComboBox* box, const QString& text)
{
    const QStyleOptionComboBox option = comboOption(box);
    const QFontMetrics metrics(box->font());
    // The frame and arrow around a field of the text's width, and a character to spare.
    const QSize field(metrics.horizontalAdvance(text) + metrics.averageCharWidth(), metrics.height());
    const QSize whole = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, field, box);
    box->setMinimumWidth(std::max(box->minimumWidth(), whole.width()));
}

int editFieldWidth(const QComboBox* box)
{
    const QStyleOptionComboBox option = comboOption(box);
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
}

} // namespace platform
