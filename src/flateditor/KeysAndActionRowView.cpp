/*
 * A Qt item delegate that draws every item of a flat list with no widget per row: either a section
 * header, handed to SectionHeader, or a key binding drawn as a check indicator, a rounded badge
 * with the leader key and the trigger-key names, and the action's text. Items hold only indices,
 * through the kind, section and row roles, into a vector of Sections kept elsewhere; rowAt and
 * sectionAt check those indices against it and give null when they fall outside. Painting,
 * tooltips and clicks all use the same toggleRect, badgeAreaRect and actionRect, so they agree on
 * where each part lies. The badge column's width comes from fitBadgeColumn and lasts until
 * rowsChanged clears the fitted font. Rendered descriptions, application names and icons are
 * cached in mutable hashes, which rowsChanged and applicationsChanged empty.
 */
#include "flateditor/KeysAndActionRowView.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>

#include "actionediting/ApplicationInfo.h"
#include "engine/ui/MarkdownText.h"
#include "flateditor/RowTexts.h"
#include "flateditor/SectionHeader.h"
#include "flateditor/SymbolIcons.h"
#include "model/LaidOutText.h"
#include "platform/qt/PlainText.h"

namespace tavlin::flateditor {
namespace {

// Width of the toggle column; the style's check indicator is centred inside it.
constexpr int toggleWidth = 20;
// The badges' column: as wide as the widest badge needs, between these; beyond, the leader key
// is shortened.
constexpr int narrowestBadgeArea = 100;
// Once a badge reaches this width, fitBadgeColumn stops measuring further rows of the section.
constexpr int widestBadgeArea = 240;
// Gap between the toggle, the badge column and the action text.
constexpr int spacing = 6;
// Inset from the item's left edge to the toggle.
constexpr int leading = 4;

// Fixed colours that do not follow the palette, so the badge looks the same with any palette or
// selection.
const QColor badgeFill = QColor::fromRgbF(0.42f, 0.42f, 0.42f);
const QColor badgeText = QColor::fromRgbF(0.96f, 0.96f, 0.96f);

QFont monospaced(const QFont& font) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1, so the fixed font then keeps its own
    // size.
    mono.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : mono.pointSizeF());
    return mono;
}

QString text(const std::string& value) { return QString::fromStdString(value); }

} // namespace

// The vector is not owned and must outlive the delegate.
KeysAndActionRowView::KeysAndActionRowView(const std::vector<Section>* sections, QObject* parent)
    : QStyledItemDelegate(parent), sections_(sections) {}

KeysAndActionRowView::~KeysAndActionRowView() = default;

const Section* KeysAndActionRowView::sectionAt(const QModelIndex& index) const {
    const int section = index.data(sectionRole).toInt();
    // An invalid index yields 0 for the role, which is a valid section number, so the isValid
    // check is what rejects it.
    if (!index.isValid() || section < 0 || static_cast<std::size_t>(section) >= sections_->size()) return nullptr;
    return &(*sections_)[static_cast<std::size_t>(section)];
}

const FlatKeysAndActionRow* KeysAndActionRowView::rowAt(const QModelIndex& index) const {
    // The kind is checked first, so a header's index never resolves to a row.
    if (index.data(kindRole).toInt() != static_cast<int>(Kind::row)) return nullptr;
    const Section* section = sectionAt(index);
    const int row = index.data(rowRole).toInt();
    if (!section || row < 0 || static_cast<std::size_t>(row) >= section->rows.size()) return nullptr;
    return &section->rows[static_cast<std::size_t>(row)];
}

QRect KeysAndActionRowView::toggleRect(const QStyleOptionViewItem& option) const {
    return QRect(option.rect.left() + leading, option.rect.top(), toggleWidth, option.rect.height());
}

QRect KeysAndActionRowView::badgeAreaRect(const QStyleOptionViewItem& option) const {
    const QRect toggle = toggleRect(option);
    // With the item's left edge at 0, the toggle spans 4 to 23 and the badge column starts at 30;
    // at the default width of 100 the action text starts at 136.
    return QRect(toggle.right() + 1 + spacing, option.rect.top(), badgeArea_, option.rect.height());
}

QRect KeysAndActionRowView::actionRect(const QStyleOptionViewItem& option) const {
    const QRect badge = badgeAreaRect(option);
    const int left = badge.right() + 1 + spacing;
    // Clamped at 0 so a very narrow item gets an empty action area instead of a negative width.
    return QRect(left, option.rect.top(), std::max(0, option.rect.right() - left), option.rect.height());
}

void KeysAndActionRowView::fitBadgeColumn(const QFont& font) {
    // fittedFont_ is empty after rowsChanged, so this comparison fails and the rows are measured
    // again even when the font is unchanged.
    if (fittedFont_ == font) return;
    fittedFont_ = font;
    ++badgeMeasurements_;
    const QFontMetrics metrics(font);
    const QFontMetrics monoMetrics(monospaced(font));
    // Rows share their keys often (the same keys in other sections, or after other leader keys):
    // each leader key and each key sequence is named and measured once.
    std::vector<std::pair<LeaderKey, int>> leaderWidths;
    std::map<std::vector<std::int64_t>, int> namesWidths;
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    int widest = 0;
    for (const auto& section : *sections_)
        for (const auto& row : section.rows) {
            // Leader keys are matched by equality with a linear search, not through an ordered
            // map.
            auto leader = std::find_if(leaderWidths.begin(), leaderWidths.end(),
                                       [&](const auto& known) { return known.first == row.leaderKey; });
            if (leader == leaderWidths.end()) {
                // A leader key shown as the space symbol is drawn as a 9-pixel square icon, the
                // same width paintRow uses.
                const int width = leaderKeyShowsSpaceSymbol(row.leaderKey)
                                      ? 9
                                      : metrics.horizontalAdvance(text(shownText(row.leaderKey)));
                leader = leaderWidths.insert(leaderWidths.end(), {row.leaderKey, width});
            }
            auto names = namesWidths.find(row.keys);
            if (names == namesWidths.end()) {
                const QString shown = text(badgeKeyNames(row.keys));
                // Same formula as paintRow's namesWanted: no width when there are no names,
                // otherwise one space plus the monospaced advance.
                names = namesWidths.emplace(row.keys, shown.isEmpty() ? 0 : gap + monoMetrics.horizontalAdvance(shown)).first;
            }
            const int keys = names->second;
            const int leaderWidth = leader->second;
            // A few pixels spare: at a fractional scale the advances add up to a little more.
            widest = std::max(widest, leaderWidth + keys + 16 + 4);
            if (widest >= widestBadgeArea) break;
        }
    // For example, a widest badge of 60 gives the minimum column of 100, and 300 gives the cap of
    // 240.
    badgeArea_ = std::clamp(widest, narrowestBadgeArea, widestBadgeArea);
}

void KeysAndActionRowView::rowsChanged() {
    descriptions_.clear();
    applicationsChanged();
    // badgeArea_ keeps its old value until the next fitBadgeColumn call.
    fittedFont_.reset();
}

void KeysAndActionRowView::applicationsChanged() {
    icons_.clear();
    names_.clear();
}

// Documents are cached by renderingKey and held through shared_ptr. The returned reference
// therefore survives later insertions and stays valid until rowsChanged clears the cache.
QTextDocument& KeysAndActionRowView::description(std::string_view value) const {
    const QString key = renderingKey(value);
    auto found = descriptions_.find(key);
    if (found == descriptions_.end()) {
        auto document = std::make_shared<InertTextDocument>();
        // A zero margin makes the text start exactly at the action area's left edge.
        document->setDocumentMargin(0);
        document->setHtml(markdownHtml(value));
        found = descriptions_.insert(key, document);
    }
    return **found;
}

std::vector<QString> KeysAndActionRowView::headerNames(const Section& section) const {
    std::vector<QString> names;
    for (const auto& path : sectionHeaderPaths(section.sectionAppScope)) {
        const QString key = text(path);
        auto found = names_.find(key);
        // ApplicationInfo::name is asked only once per path until applicationsChanged.
        if (found == names_.end()) found = names_.insert(key, ApplicationInfo::name(path));
        names.push_back(*found);
    }
    return names;
}

const std::vector<QIcon>& KeysAndActionRowView::headerIcons(const Section& section) const {
    // The returned vector is shared scratch that the next call overwrites, so paint uses it at
    // once.
    iconScratch_.clear();
    for (const auto& path : sectionHeaderPaths(section.sectionAppScope)) {
        const QString key = text(path);
        auto found = icons_.find(key);
        if (found == icons_.end()) found = icons_.insert(key, ApplicationInfo::icon(path));
        iconScratch_.push_back(*found);
    }
    return iconScratch_;
}

void KeysAndActionRowView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    // Text, icon and check indicator are removed so the style draws only the background, selection
    // and hover; the delegate draws the content itself.
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    if (const FlatKeysAndActionRow* row = rowAt(index)) {
        paintRow(painter, option, *row);
        return;
    }
    // An index that is neither a valid row nor a valid section gets only the background.
    if (const Section* section = sectionAt(index))
        SectionHeader(section->sectionAppScope, headerNames(*section)).paint(painter, option, headerIcons(*section));
}

void KeysAndActionRowView::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                    const FlatKeysAndActionRow& row) const {
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    QStyleOptionViewItem check(option);
    const QRect toggle = toggleRect(option);
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    check.rect = QRect(toggle.left() + (toggle.width() - indicator) / 2, toggle.top() + (toggle.height() - indicator) / 2,
                       indicator, indicator);
    // The tick follows row.enabled and ignores any check state the option carried.
    check.state = (option.state & ~(QStyle::State_On | QStyle::State_Off)) | (row.enabled ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);

    painter->save();
    // A binding switched off is drawn greyed, not only with its box unticked.
    const qreal dimmed = row.enabled ? 1.0 : 0.5;
    // The badge: the leader key, then the trigger-key names, on a rounded grey plate.
    const QRect area = badgeAreaRect(option);
    const QFontMetrics metrics(option.font);
    const QFont mono = monospaced(option.font);
    const QFontMetrics monoMetrics(mono);
    const bool space = leaderKeyShowsSpaceSymbol(row.leaderKey);
    // A badge wider than its column is cut with an ellipsis, the leader key first: the trigger
    // keys tell the rows apart. The tooltip tells it whole.
    const int room = area.width() - 16;
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const QString allNames = text(badgeKeyNames(row.keys));
    const int namesWanted = allNames.isEmpty() ? 0 : gap + monoMetrics.horizontalAdvance(allNames);
    const QString leader = metrics.elidedText(text(shownText(row.leaderKey)), Qt::ElideMiddle,
                                              std::max(room - namesWanted, metrics.horizontalAdvance(QChar(0x2026)) * 2));
    // The space symbol keeps its 9 pixels however narrow the room is.
    const int leaderWidth = space ? 9 : metrics.horizontalAdvance(leader);
    const int namesRoom = room - leaderWidth - gap;
    // The names get what the leader and a gap leave; with no room left they are not drawn at all.
    const QString names = namesRoom <= 0 ? QString() : monoMetrics.elidedText(allNames, Qt::ElideRight, namesRoom);
    const int namesWidth = names.isEmpty() ? 0
                                           : metrics.horizontalAdvance(QLatin1Char(' ')) + monoMetrics.horizontalAdvance(names);
    // Two pixels above and below the text, matching the vertical inset of content below.
    const int height = std::max(metrics.height(), monoMetrics.height()) + 4;
    const QRect badge(area.left(), area.top() + (area.height() - height) / 2,
                      std::min(area.width(), leaderWidth + namesWidth + 16), height);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(dimmed);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(badge), 4, 4);
    painter->fillPath(plate, badgeFill);
    // The clip keeps text from spilling past the rounded plate.
    painter->setClipRect(badge);
    painter->setPen(badgeText);
    QRect content = badge.adjusted(8, 2, -8, -2);
    // The leader key's own opacity is multiplied by the disabled dimming and applies to it alone.
    painter->setOpacity(dimmed * leaderKeyOpacity(row.leaderKey));
    if (space) {
        const QRect symbol(content.left(), content.top() + (content.height() - 9) / 2, 9, 9);
        symbolIcon("square").paint(painter, symbol);
    } else {
        painter->setFont(option.font);
        painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, leader);
    }
    painter->setOpacity(dimmed);
    if (!names.isEmpty()) {
        // The names start after the leader's width and one space, the same layout that was
        // measured above.
        content.setLeft(content.left() + leaderWidth + metrics.horizontalAdvance(QLatin1Char(' ')));
        painter->setFont(mono);
        painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, names);
    }
    painter->restore();

    // The action text: the rendered description, or the action's own line as plain text.
    painter->save();
    const QRect actionArea = actionRect(option);
    painter->setClipRect(actionArea);
    // A disabled row uses the Disabled colour group; a selected row uses HighlightedText.
    const QPalette::ColorGroup group = row.enabled ? option.palette.currentColorGroup() : QPalette::Disabled;
    const QColor textColour = option.palette.color(group, option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                                : QPalette::Text);
    if (const auto& described = row.action.actionDescription) {
        QTextDocument& document = description(*described);
        // The font is set only when it differs, since the cached document is shared across items.
        if (document.defaultFont() != option.font) document.setDefaultFont(option.font);
        painter->setFont(option.font);
        // Whole pixels, so the text sits as a label's would.
        const int top = actionArea.top() + (actionArea.height() - metrics.height()) / 2;
        // The document is drawn from the origin, so the painter is moved to the text's top-left;
        // restore undoes this.
        painter->translate(actionArea.left(), top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        context.palette.setCurrentColorGroup(group);
        context.palette.setColor(QPalette::Text, textColour);
        drawOneLine(*painter, document, actionArea.width(), context);
    } else {
        painter->setPen(textColour);
        painter->setFont(option.font);
        painter->drawText(actionArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text(actionText(row.action).text), Qt::ElideRight, actionArea.width()));
    }
    painter->restore();
}

QSize KeysAndActionRowView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics metrics(option.font);
    // Width is the badge column plus the toggle plus 200 pixels for the action; height is at least
    // 24, or the font's height plus 10.
    return QSize(badgeArea_ + toggleWidth + 200, std::max(24, metrics.height() + 10));
}

std::optional<QString> KeysAndActionRowView::tooltipAt(const QModelIndex& index, const QStyleOptionViewItem& option,
                                                       const QPoint& point) const {
    if (const FlatKeysAndActionRow* row = rowAt(index)) {
        // Parts are tested left to right; a point in the gaps between them gives no tooltip.
        if (toggleRect(option).contains(point)) return text(enableToggleTooltip(row->enabled));
        if (badgeAreaRect(option).contains(point))
            return text(std::string(laidOutPart(leaderKeyExplanation(row->leaderKey, row->keys))));
        // The action's text names its application; the tool tip tells which file that is.
        if (actionRect(option).contains(point) && !row->action.actionDescription)
            if (const auto path = row->action.kind.applicationPath(); path && !path->empty()) return text(*path);
        return std::nullopt;
    }
    if (const Section* section = sectionAt(index))
        return SectionHeader(section->sectionAppScope, headerNames(*section)).tooltipAt(option, point);
    return std::nullopt;
}

bool KeysAndActionRowView::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    // Other help events, such as What's This, go to the base delegate.
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto tip = tooltipAt(index, option, event->pos());
    // Passing option.rect makes the tip disappear once the pointer leaves the item. Returning true
    // even when hiding keeps the base delegate from showing its own tooltip.
    if (tip) QToolTip::showText(event->globalPos(), qt::toolTipText(*tip), view->viewport(), option.rect);
    else QToolTip::hideText();
    return true;
}

bool KeysAndActionRowView::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    const FlatKeysAndActionRow* row = rowAt(index);
    // Headers and stale indices leave all events to the view.
    if (!row) return false;
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons, and clicks outside the toggle, go on to the view for selection.
        if (mouse->button() != Qt::LeftButton || !toggleRect(option).contains(mouse->position().toPoint())) return false;
        // The press and a double click on the toggle are its own, not the list's.
        if (event->type() != QEvent::MouseButtonRelease) return true;
        // Only the release toggles: the model receives the opposite of row.enabled as a check
        // state, and setData's result tells the view whether the event was used.
        return model->setData(index, row->enabled ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    if (event->type() == QEvent::KeyPress) {
        // Space toggles the selected row, as a click on its toggle does.
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Only Space or Select with no modifier held.
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) || key->modifiers() != Qt::NoModifier) return false;
        // The event reaches here for the current item even when it is not selected; a row that is
        // not selected is left alone.
        if (!view || !view->selectionModel() || !view->selectionModel()->isSelected(index)) return false;
        return model->setData(index, row->enabled ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return false;
}

} // namespace tavlin::flateditor
