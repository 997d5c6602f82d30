#pragma once

#include "words/Definitions.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;

namespace zandle::words {

// What each word of a list means, on demand:
//  - the mouse resting on a word shows its meanings in a tooltip;
//  - Shift+F1 (the "What's This?" key) shows the same for the current word;
//  - while the list has the keyboard focus, the current word's meanings are
//    its accessible description, so a screen reader reads them with it.
// Nothing is looked up until one of these happens.
class DefinitionTips : public QObject {
    Q_OBJECT
public:
    // The word an index of the view stands for, from the owner's model; an
    // empty string where there is none.
    using WordAt = std::function<QString(const QModelIndex&)>;

    // `view` owns this object; `definitions` must outlive the view.
    DefinitionTips(QAbstractItemView* view, Definitions& definitions, WordAt wordAt);

    // The tooltip text for one word: the word, then its meanings cut short.
    static QString tooltipHtml(const DefinitionLookup& lookup);

    // Shows the current word's tooltip (what Shift+F1 does); false when
    // there is no current word.
    bool showCurrent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentChanged(const QModelIndex& current);
    void connectSelection();

    // The view owns this object, so it is there for as long as this is.
    QAbstractItemView* const m_view;
    QPointer<QItemSelectionModel> m_selection; // followed for the current word
    QPointer<QAbstractItemModel> m_model;      // followed for rows rewritten in place
    Definitions& m_definitions;
    WordAt m_wordAt;
};

} // namespace zandle::platform
