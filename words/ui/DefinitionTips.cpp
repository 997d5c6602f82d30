#include "words/ui/DefinitionTips.h"

#include "words/DefinitionText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QShortcut>
#include <QToolTip>

namespace zandle::words {

DefinitionTips::DefinitionTips(QAbstractItemView* view, Definitions& definitions, WordAt wordAt)
    : QObject(view), m_view(view), m_definitions(definitions), m_wordAt(std::move(wordAt))
{
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    auto* whatsThis = new QShortcut(QKeySequence(QKeySequence::WhatsThis), view);
    whatsThis->setContext(Qt::WidgetShortcut);
    connect(whatsThis, &QShortcut::activated, this, &DefinitionTips::showCurrent);
    connectSelection();
}

QString DefinitionTips::tooltipHtml(const DefinitionLookup& lookup)
{
    return definitionHtml(lookup, kTooltipStyle);
}

void DefinitionTips::connectSelection()
{
    if (QItemSelectionModel* selection = m_view->selectionModel()) {
        if (selection == m_selection)
            return;
        m_selection = selection;
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { currentChanged(current); });
    }
    if (QAbstractItemModel* model = m_view->model(); model && model != m_model) {
        m_model = model;
        // A list rewritten in place: the current row may now hold another word.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    if (!(roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                        return;
                    const QModelIndex current = m_view->currentIndex();
                    if (current.isValid() && current.row() >= from.row() && current.row() <= to.row())
                        currentChanged(current);
                });
    }
}

bool DefinitionTips::showCurrent()
{
    const QModelIndex current = m_view->currentIndex();
    const QString word = current.isValid() ? m_wordAt(current) : QString();
    if (word.isEmpty())
        return false;
    const QRect rect = m_view->visualRect(current);
    QToolTip::showText(m_view->viewport()->mapToGlobal(rect.bottomLeft()),
                       tooltipHtml(m_definitions.lookup(word)), m_view->viewport(), rect);
    return true;
}

void DefinitionTips::currentChanged(const QModelIndex& current)
{
    if (!m_view->hasFocus() || !current.isValid())
        return;
    const QString word = m_wordAt(current);
    if (word.isEmpty())
        return;
    const QString text = definitionPlainText(m_definitions.lookup(word), kTooltipStyle);
    if (current.data(Qt::AccessibleDescriptionRole).toString() == text)
        return;
    // The view has just announced the new current item; a screen reader asks
    // for its description when that announcement reaches it, after this.
    m_view->model()->setData(current, text, Qt::AccessibleDescriptionRole);
}

bool DefinitionTips::eventFilter(QObject* watched, QEvent* event)
{
    // Only these two events are looked at; the view is not touched for any
    // other (it may be part way through being destroyed).
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::ToolTip)
        return false;
    if (watched == m_view && event->type() == QEvent::FocusIn) {
        // The view may have been given a new model since; follow it, and
        // describe the word that is current as the focus arrives.
        connectSelection();
        currentChanged(m_view->currentIndex());
        return false;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QString word = index.isValid() ? m_wordAt(index) : QString();
        if (word.isEmpty())
            return false;
        QToolTip::showText(help->globalPos(), tooltipHtml(m_definitions.lookup(word)), m_view->viewport(),
                           m_view->visualRect(index));
        return true;
    }
    return false;
}

} // namespace zandle::platform
