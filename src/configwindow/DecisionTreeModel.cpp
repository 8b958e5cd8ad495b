/*
 * Presents the configuration's decision tree as a single-column Qt item model. Each index's
 * internal pointer is a row owned by DecisionTreeRows, which rebuild makes anew from the model's
 * root decision. Rebuilding happens inside a model reset, bracketed by the before-change and
 * after-change callbacks of the ConfigurationWindowModel observer. Row text is memoized in texts_,
 * and action descriptions are rendered from Markdown into cached text documents. When application
 * or key names change, the text cache is emptied inside a layout change so views read it again.
 */
#include "configwindow/DecisionTreeModel.h"

#include <QtGui/QTextDocument>

#include "configwindow/SafeTextDocument.h"
#include "engine/ui/MarkdownText.h"
#include "model/KeyNames.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/QtText.h"
#include "platform/text/PeopleWords.h"

namespace tavlin {

namespace {
// The document cache is emptied all at once at this size. With 4096 entries cached, the next new
// description clears them all and becomes the only entry.
constexpr qsizetype documentCacheLimit = 4096;

} // namespace

DecisionTreeModel::DecisionTreeModel(ConfigurationWindowModel& model, QObject* parent)
    : QAbstractItemModel(parent), model_(model) {
    // The reset starts before the model changes and ends after rebuild. Views therefore drop every
    // index before the rows those indexes point into are replaced.
    token_ = model_.addObserver({[this] { beginResetModel(); },
                                 [this] {
                                     rebuild();
                                     endResetModel();
                                 }});
    // Rows name applications as the installed entries do: read again, the names may change.
    const auto textsChanged = [this](const Notification&) {
        emit layoutAboutToBeChanged();
        texts_.clear();
        emit layoutChanged();
    };
    namesObserver_ = NotificationCenter::local().addObserver(std::string(words::applicationNamesDidChange), textsChanged);
    // And keys as the keyboard layout names them.
    keyNamesObserver_ = NotificationCenter::local().addObserver(std::string(keyNamesDidChange), textsChanged);
    // The initial rows are built without a reset, since nothing has read the model yet.
    rebuild();
}

DecisionTreeModel::~DecisionTreeModel() {
    model_.removeObserver(token_);
    NotificationCenter::local().removeObserver(namesObserver_);
    NotificationCenter::local().removeObserver(keyNamesObserver_);
}

void DecisionTreeModel::rebuild() {
    root_ = model_.rootDecision();
    // Replacing rows_ frees the old Row objects that existing indexes point into, which is why
    // this runs only inside a reset.
    rows_ = std::make_unique<DecisionTreeRows>(root_);
    // texts_ is keyed by Row address, so it must be cleared, since new rows may reuse old
    // addresses.
    texts_.clear();
}

const DecisionTreeRows::Row* DecisionTreeModel::row(const QModelIndex& index) const {
    return index.isValid() ? static_cast<const DecisionTreeRows::Row*>(index.internalPointer()) : nullptr;
}

QModelIndex DecisionTreeModel::indexOf(const DecisionTreeRows::Row* row) const {
    // A row's row field is its position under its parent, which is what createIndex expects.
    return row ? createIndex(row->row, 0, const_cast<DecisionTreeRows::Row*>(row)) : QModelIndex();
}

QModelIndex DecisionTreeModel::actionIndex(const Uuid& id) const { return indexOf(rows_->actionRow(id)); }
QModelIndex DecisionTreeModel::chanceIndex(const Uuid& id) const { return indexOf(rows_->chanceRow(id)); }

QModelIndex DecisionTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists. A negative or out-of-range row gives an invalid index. An invalid
    // parent maps to a null row, whose children are the top level.
    if (column != 0 || row < 0) return {};
    const auto& children = rows_->children(this->row(parent));
    if (row >= static_cast<int>(children.size())) return {};
    return createIndex(row, 0, children[static_cast<std::size_t>(row)]);
}

QModelIndex DecisionTreeModel::parent(const QModelIndex& child) const {
    const auto* row = this->row(child);
    return row ? indexOf(row->parent) : QModelIndex();
}

int DecisionTreeModel::rowCount(const QModelIndex& parent) const {
    // Following Qt's convention, only column-0 items have children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(rows_->children(row(parent)).size());
}

int DecisionTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool DecisionTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags DecisionTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

const QTextDocument* DecisionTreeModel::descriptionDocument(const QModelIndex& index) const {
    const auto* row = this->row(index);
    // Only action rows that have a description get a document; every other row gets null.
    if (!row || row->kind != DecisionTreeRows::Row::Kind::action) return nullptr;
    const auto& description = row->action().actionDescription;
    if (!description) return nullptr;
    // Descriptions with the same rendering key share one cached document.
    const QString key = renderingKey(*description);
    if (auto found = documents_.constFind(key); found != documents_.constEnd()) return found->get();
    if (documents_.size() >= documentCacheLimit) documents_.clear();
    auto document = std::make_shared<SafeTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setHtml(markdownHtml(*description));
    documents_.insert(key, document);
    return document.get();
}

QVariant DecisionTreeModel::data(const QModelIndex& index, int role) const {
    const auto* row = this->row(index);
    if (!row) return {};
    const bool isChance = row->kind == DecisionTreeRows::Row::Kind::chance;
    switch (role) {
    // Starts from the display text and adds a newline and the application path when there is one.
    case Qt::ToolTipRole: {
        // An application shown by its name is told by its path too.
        QString tip = data(index, Qt::DisplayRole).toString();
        std::optional<std::string> path;
        if (isChance) {
            // Only where the row names the application: otherwise it shows the expression itself.
            path = DecisionTreeRows::applicationPath(row->chance->pattern, *row->container);
            if (path && !words::applicationName(*path)) path.reset();
        } else if (!row->action().actionDescription) {
            path = row->action().kind.applicationPath();
        }
        if (path && !path->empty()) tip += QLatin1Char('\n') + qt::qString(*path);
        return qt::toolTipText(tip);
    }
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // DisplayRole and AccessibleTextRole share one cached entry per row, filled the first time
        // either is asked for.
        if (auto found = texts_.find(row); found != texts_.end()) return found->second;
        QString text;
        if (isChance) {
            text = qt::qString(DecisionTreeRows::chanceText(row->chance->pattern, row->container));
        } else if (const auto* document = descriptionDocument(index)) {
            // A row shows one line; the reader gets the text without its markup.
            QString plain = document->toPlainText();
            // Joins the document onto one line, for example "Open\nthe app" becomes "- Open the
            // app".
            plain.replace(QChar::ParagraphSeparator, QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            text = QStringLiteral("- ") + plain;
        } else {
            text = qt::qString(DecisionTreeRows::actionText(row->action()));
        }
        return texts_.emplace(row, std::move(text)).first->second;
    }
    case IsChanceRole: return isChance;
    // The chance's or the action's id, as a string.
    case ItemIDRole: return qt::qString(isChance ? row->chance->id.string() : row->action().id.string());
    default: return {};
    }
}

} // namespace tavlin
