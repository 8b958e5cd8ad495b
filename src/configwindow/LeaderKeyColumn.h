#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "configwindow/ConfigurationAddHotKeySheet.h"

#include "configwindow/core/ConfigurationWindowModel.h"
#include "model/HotKey.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavlin {

class ConfigurationHotKeyRow;
class ConfigurationLeaderKeyView;
class HotKeyManager;

// The leader keys of the loaded configuration: one editor while there are fewer than two, else
// one row per key with its delete button; then "Click to add more", which opens the add sheet.
// It follows the model: the single editor is kept across changes (so focus and a recording
// survive edits of the tree) and made anew only when the count crosses two. It keeps the height
// of the single editor and the link whatever it shows, so the tree under it never moves: a long
// list of keys scrolls.
class LeaderKeyColumn final : public QWidget {
public:
    LeaderKeyColumn(ConfigurationWindowModel& model, HotKeyManager& manager, QWidget* parent = nullptr);
    ~LeaderKeyColumn() override;

    ConfigurationLeaderKeyView* editor() const { return editor_; }
    const std::vector<ConfigurationHotKeyRow*>& rows() const { return rows_; }
    QLabel* addMoreLabel() const { return addMore_; }
    ConfigurationAddHotKeySheet* addSheet() const { return addSheet_; }
    void showAddSheet();
    // Told after the editors were made anew (they join the end of the window's focus chain).
    void setEditorsRemade(std::function<void()> remade) { editorsRemade_ = std::move(remade); }
    // How often the editors were laid out since the column was made.
    std::size_t layoutPasses() const;

private:
    class EditorsLayout;
    void refresh();
    void clearEditors();
    void addEditor(QWidget* widget);
    void editorsAdded();
    void addRows(std::size_t from, std::uint64_t generation);
    QWidget* newBlock(QWidget* parent);

    ConfigurationWindowModel& model_;
    HotKeyManager& manager_;
    ConfigurationWindowModel::ObserverToken token_ = 0;
    QScrollArea* editorsArea_ = nullptr;
    EditorsLayout* editors_ = nullptr;
    ConfigurationLeaderKeyView* editor_ = nullptr;
    std::vector<ConfigurationHotKeyRow*> rows_;
    // The rows' nested holders, when there are more rows than one holds; the ones being filled,
    // and the one that holds a list made over several turns of the event loop until it is shown.
    static constexpr std::size_t blockSize = 64;
    static constexpr std::size_t rowsPerTurn = 256;
    std::vector<QWidget*> blocks_;
    QWidget* list_ = nullptr;
    QWidget* block_ = nullptr;
    QWidget* superBlock_ = nullptr;
    // Tells apart the rows of the list being made from those of a list replaced meanwhile.
    std::uint64_t generation_ = 0;
    std::vector<HotKey> shownRows_;
    QLabel* addMore_ = nullptr;
    QPointer<ConfigurationAddHotKeySheet> addSheet_;
    std::function<void()> editorsRemade_;
};

} // namespace tavlin
