#pragma once

// The "All Words" window: every word the last board held, most points first,
// each marked found or missed (in a session: who found it, and whether it was
// cancelled), under the line "You found 23 of 112 words: 31 of 187 possible
// points (17%)". Choosing a word lights its cubes on the board one after the
// other, in the order the word spells them, and shows what it means in a pane
// under the board.

#include "round/AllWordsList.h"
#include "round/ui/PathBoard.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeView;

namespace zandle::words {
class Definitions;
class DefinitionPane;
struct DefinitionLookup;
}

namespace zandle::app {

// Pause between lighting one cube of a word's path and the next.
inline constexpr int kPathStepMs = 180;

// The rows of an AllWordsList for a view: word, points, found.
class AllWordsTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { WordColumn, PointsColumn, FoundColumn, ColumnCount };

    explicit AllWordsTable(QObject* parent = nullptr);

    void setList(round::AllWordsList list);
    const round::AllWordsList& list() const { return m_list; }

    // Where the words' meanings come from (must outlive the table); null:
    // none are offered.
    void setDefinitions(words::Definitions* definitions) { m_definitions = definitions; }
    // The meanings are those of English words: a list of another language has none.
    bool hasDefinitions() const { return m_definitions != nullptr && m_list.language().isEmpty(); }
    // What the word of `row` means, looked up now. The word's tooltip says
    // the same, cut short.
    words::DefinitionLookup definition(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The third column's text: "found" / "missed"; in a session the finders'
    // names, with "(cancelled)" when two or more found it, or "nobody".
    static QString foundText(const round::AllWordsRow& row, bool session);

private:
    round::AllWordsList m_list;
    words::Definitions* m_definitions = nullptr;
};

// The "Found by" column: a list of finders too long for the column gives way
// from its end, but "(cancelled)" after it always shows; the whole list is
// the cell's tooltip.
class FindersDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FindersDelegate(QObject* parent = nullptr);

    // `text` as it fits in `width`: whole, or its names cut short with "..."
    // and " (cancelled)" kept.
    static QString fitted(const QString& text, const QFontMetrics& metrics, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class AllWordsWindow : public QWidget {
    Q_OBJECT
public:
    // Lights a path on the main board (cells 1..16 in spelling order); an
    // empty path puts the board back as the round left it.
    using LightPath = std::function<void(const round::CubePath&)>;

    explicit AllWordsWindow(LightPath light, QWidget* owner = nullptr);
    ~AllWordsWindow() override;

    // Shows a new list for the board `letters`; nothing is selected and nothing lit.
    void setList(round::AllWordsList list, const round::BoardGeometry& geometry, const round::Letters& letters);
    const round::AllWordsList& list() const { return m_table.list(); }
    // Where the chosen word's meaning comes from; null: no meanings pane.
    void setDefinitions(words::Definitions* definitions);
    const AllWordsTable& table() const { return m_table; }

    QString summaryText() const;
    QTreeView* view() const { return m_view; }
    const round::PathBoard* board() const { return m_board; }
    const words::DefinitionPane* definitionPane() const { return m_definition; }
    // The row whose path is lit (or being lit), -1 for none.
    int litRow() const { return m_litRow; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rowChosen(int row);
    void lightNextCube();
    void putBoardBack();

    LightPath m_light;
    AllWordsTable m_table;
    QLabel* m_summary = nullptr;
    QLabel* m_legend = nullptr;
    QTreeView* m_view = nullptr;
    round::PathBoard* m_board = nullptr;
    words::DefinitionPane* m_definition = nullptr;
    QPushButton* m_close = nullptr;
    QTimer m_step;
    round::CubePath m_path;  // of the chosen word
    int m_litCubes = 0;      // how many of its cubes are lit so far
    int m_litRow = -1;
};

}  // namespace zandle::app
