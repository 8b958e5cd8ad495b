/*
 * Builds the "Configuration" main window: a menu bar filled from the commands, a scrolling frame
 * that holds replaceable content, and Ctrl+W to close. The content starts as a label showing the
 * configuration file's location. The held configuration decides, through isFlatMode, whether the
 * node-edit menu sits in the bar. That placement is redone on show, on setConfiguration and
 * whenever the owner calls placeNodeEditMenu.
 */
#include "app/ConfigurationWindow.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QVBoxLayout>

#include "app/WindowOperations.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/ScreenFit.h"

namespace tavlin::app {
namespace {

// Holds the content and gives it the window's content size.
class ContentFrame final : public QWidget {
public:
    ContentFrame() {
        setMinimumSize(639, 497);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QSize sizeHint() const override { return {720, 500}; }
};

QWidget* locationLabel() {
    const auto file = Configuration::fileURL();
    // With no file location, the label is empty.
    const QString location = file ? QString::fromStdString(file->string()) : QString();
    auto* label = qt::plainLabel(location);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(QStringLiteral("Configuration file"));
    label->setAccessibleDescription(location);
    return label;
}

} // namespace

bool isFlatMode(const LoadedConfiguration& configuration) {
    // An error sentence or a null pointer is not flat mode, so the node-edit menu stays in the
    // bar.
    const auto* loaded = std::get_if<std::shared_ptr<Configuration>>(&configuration);
    return loaded && *loaded && (*loaded)->isGenerated();
}

ConfigurationWindow::ConfigurationWindow(const MainMenuCommands& commands) {
    setWindowTitle(QStringLiteral("Configuration"));
    setAttribute(Qt::WA_QuitOnClose, false);
    nodeEditMenu_ = std::make_unique<NodeEditMenu>(*fillMainMenu(*menuBar(), commands));
    frame_ = new ContentFrame();
    // On a small or strongly scaled screen the content scrolls inside a window that fits.
    setCentralWidget(new qt::ScreenFitScrollArea(frame_));
    // Must come after frame_ is made, as setContent adds to frame_'s layout.
    setContent(locationLabel());
    // Not Escape: one typed just after a session ends would close the window.
    closeOnKeys(this, {QKeySequence(Qt::CTRL | Qt::Key_W)});
    resize(sizeHint());
    qt::keepOnScreen(this, qt::FirstPlacement::centred);
}

ConfigurationWindow::~ConfigurationWindow() = default;

void ConfigurationWindow::setContent(QWidget* content) {
    // Handing in the current content again returns here; otherwise the delete below would destroy
    // the widget just given.
    if (content == content_) return;
    // content_ is a QPointer: content deleted elsewhere reads as null here, and deleting null does
    // nothing.
    delete content_.data();
    content_ = content;
    if (content_) frame_->layout()->addWidget(content_);
}

void ConfigurationWindow::setConfiguration(LoadedConfiguration configuration) {
    configuration_ = std::move(configuration);
    placeNodeEditMenu();
}

void ConfigurationWindow::placeNodeEditMenu() {
    setNodeEditMenuInBar(*menuBar(), nodeEditMenu_->menu(), !isFlatMode(configuration_));
}

void ConfigurationWindow::closeEvent(QCloseEvent* event) {
    // With no callback the window always closes; a callback answering false ignores the event and
    // the window stays.
    if (shouldClose_ && !shouldClose_(this)) event->ignore();
    else event->accept();
}

void ConfigurationWindow::showEvent(QShowEvent* event) {
    placeNodeEditMenu();
    QMainWindow::showEvent(event);
}

} // namespace tavlin::app
