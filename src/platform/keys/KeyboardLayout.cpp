/*
 * Loads xkb keymaps, wraps one group of a keymap as an immutable KeyboardLayout, and answers what
 * each key types at its base level. Keymaps come in by names, by keymap text, or adopted directly.
 * Each path ends in `adopt`, which takes over the keymap reference. `asciiCapable` and
 * `forKeyNames` test the layout's A to Z keys through `displayText`; `firstGroupWhere` uses the
 * same keymap to search its other groups. A process-wide current layout, guarded by one mutex, is
 * resolved lazily on first request. Its ASCII-capable counterpart is cached per current layout.
 */
#include "platform/keys/KeyboardLayout.h"

#include <mutex>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/keys/VirtualKeyCodes.h"
#include "platform/text/Unicode.h"

namespace tavlin {
namespace {

struct ContextDeleter {
    // The context is only needed while a keymap is compiled and is released at the end of each
    // factory's scope.
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

// Dead keys type nothing by themselves; show the character they stand for instead.
const char* spacingTextOfDeadKey(xkb_keysym_t sym) {
    // Returns null for every keysym that is not one of these dead keys, so `displayText` falls
    // through to the keysym's own UTF-8.
    switch (sym) {
    case XKB_KEY_dead_grave: return "`";
    case XKB_KEY_dead_acute: return "´";
    case XKB_KEY_dead_circumflex: return "^";
    case XKB_KEY_dead_tilde: return "~";
    case XKB_KEY_dead_macron: return "¯";
    case XKB_KEY_dead_breve: return "˘";
    case XKB_KEY_dead_abovedot: return "˙";
    case XKB_KEY_dead_diaeresis: return "¨";
    case XKB_KEY_dead_abovering: return "˚";
    case XKB_KEY_dead_doubleacute: return "˝";
    case XKB_KEY_dead_caron: return "ˇ";
    case XKB_KEY_dead_cedilla: return "¸";
    case XKB_KEY_dead_ogonek: return "˛";
    case XKB_KEY_dead_iota: return "ͺ";
    default: return nullptr;
    }
}

// The keys of A to Z on a US keyboard.
constexpr int letterKeys[] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};

// Whether the letter keys type letters of the Latin script: the letters they type are all
// Latin, whatever punctuation sits among them (the French layout's M key types a comma).
bool typesLatinLetters(const KeyboardLayout& layout) {
    // Keys with no text and keys that type non-letters (digits, punctuation) are skipped. A single
    // non-Latin letter fails the whole test, and a layout with no letter at all fails too.
    bool anyLetter = false;
    for (const int key : letterKeys) {
        const auto text = layout.displayText(key);
        if (!text || text->empty()) continue;
        const char32_t scalar = unicode::firstScalar(*text);
        if (!unicode::isLetter(scalar)) continue;
        if (!unicode::isLatinLetter(scalar)) return false;
        anyLetter = true;
    }
    return anyLetter;
}

// Guards every field of `current()`; a function-local static is built on first use, whatever the
// order of static initialisation.
std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}

// `set` turns true once a layout is chosen, even a null one, after which `source` is no longer
// consulted. `asciiCapableOf` records which current layout `asciiCapable` was computed from,
// without keeping that layout alive.
struct CurrentLayout {
    bool set = false;
    std::function<std::shared_ptr<const KeyboardLayout>()> source;
    std::shared_ptr<const KeyboardLayout> layout;
    std::weak_ptr<const KeyboardLayout> asciiCapableOf;
    std::shared_ptr<const KeyboardLayout> asciiCapable;
};

CurrentLayout& current() {
    static CurrentLayout value;
    return value;
}

} // namespace

// Owns one reference to the keymap; several layouts of one keymap each hold their own reference,
// taken in `firstGroupWhere`.
struct KeyboardLayout::Impl {
    xkb_keymap* keymap = nullptr;
    xkb_layout_index_t group = 0;
    ~Impl() { xkb_keymap_unref(keymap); }
};

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
KeyboardLayout::~KeyboardLayout() = default;

// The keymap is put into Impl before the group check, so a rejected group still releases the
// reference through Impl's destructor. For example, group 2 of a two-group keymap gives null.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::adopt(xkb_keymap* keymap, std::uint32_t group) {
    if (!keymap) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->keymap = keymap;
    if (group >= xkb_keymap_num_layouts(keymap)) return nullptr;
    impl->group = group;
    return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(impl)));
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const KeyboardLayoutNames& names, std::uint32_t group) {
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return nullptr;
    // An empty name becomes a null field, which xkbcommon fills with its default for that
    // component.
    const auto field = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const xkb_rule_names rmlvo{field(names.rules), field(names.model), field(names.layout), field(names.variant),
                               field(names.options)};
    return adopt(xkb_keymap_new_from_names(context.get(), &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS), group);
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromKeymapText(const std::string& text, std::uint32_t group) {
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return nullptr;
    return adopt(xkb_keymap_new_from_buffer(context.get(), text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS),
                 group);
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::adoptKeymap(xkb_keymap* keymap, std::uint32_t group) {
    return adopt(keymap, group);
}

std::optional<std::string> KeyboardLayout::displayText(int virtualKeyCode) const {
    // Keys with no X keycode, or with a keycode outside the keymap's range, give nothing rather
    // than an empty text.
    const auto xKeycode = keycodes::xKeycode(virtualKeyCode);
    if (!xKeycode || *xKeycode < xkb_keymap_min_keycode(impl_->keymap) || *xKeycode > xkb_keymap_max_keycode(impl_->keymap)) {
        return std::nullopt;
    }
    const xkb_keysym_t* syms = nullptr;
    // Level 0 of the group is what the key types with no modifier held.
    const int count = xkb_keymap_key_get_syms_by_level(impl_->keymap, *xKeycode, impl_->group, 0, &syms);
    // A key with no symbol at level 0 exists but types nothing, so it gives the empty text.
    if (count <= 0) return std::string();
    if (const char* dead = spacingTextOfDeadKey(syms[0])) return std::string(dead);
    char buffer[64];
    // A keysym with no character, or one that does not fit the buffer, yields a length of zero or
    // less and so the empty text.
    const int length = xkb_keysym_to_utf8(syms[0], buffer, sizeof buffer);
    if (length <= 0) return std::string();
    std::string text(buffer);
    // Control characters (Return, Tab...) are not display texts.
    if (text.size() == 1 && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F)) return std::string();
    return text;
}

std::string KeyboardLayout::name() const {
    const char* name = xkb_keymap_layout_get_name(impl_->keymap, impl_->group);
    return name ? name : "";
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::firstGroupWhere(std::shared_ptr<const KeyboardLayout> layout,
                                                                      bool (*predicate)(const KeyboardLayout&)) {
    // Each other group is wrapped in a new layout sharing the keymap through an extra reference;
    // the layout's own group reuses the given object. When no group matches, the original layout
    // is returned, never null for non-null input.
    if (!layout) return layout;
    xkb_keymap* keymap = layout->impl_->keymap;
    for (xkb_layout_index_t group = 0; group < xkb_keymap_num_layouts(keymap); ++group) {
        if (group == layout->impl_->group) {
            if (predicate(*layout)) return layout;
            continue;
        }
        auto other = adopt(xkb_keymap_ref(keymap), group);
        if (other && predicate(*other)) return other;
    }
    return layout;
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::asciiCapable(std::shared_ptr<const KeyboardLayout> layout) {
    // Every letter key must type exactly one byte below 0x7F. A missing or empty key fails, and
    // control characters already come out empty from `displayText`.
    const auto typesAscii = [](const KeyboardLayout& layout) {
        for (const int key : letterKeys) {
            const auto text = layout.displayText(key);
            if (!text || text->size() != 1 || static_cast<unsigned char>((*text)[0]) >= 0x7F) return false;
        }
        return true;
    };
    // The current group is tested first, so `firstGroupWhere` only runs for layouts that fail it.
    if (!layout || typesAscii(*layout)) return layout;
    return firstGroupWhere(std::move(layout), typesAscii);
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::forKeyNames(std::shared_ptr<const KeyboardLayout> layout) {
    return firstGroupWhere(std::move(layout), typesLatinLetters);
}

std::shared_ptr<const KeyboardLayout> currentKeyboardLayout() {
    // Resolved once: the source is called under the lock on the first request, and the system
    // default is the fallback when it gives nothing.
    std::lock_guard lock(currentMutex());
    auto& value = current();
    if (!value.set) {
        if (value.source) value.layout = value.source();
        if (!value.layout) value.layout = KeyboardLayout::fromNames({});
        value.set = true;
    }
    return value.layout;
}

std::shared_ptr<const KeyboardLayout> currentAsciiCapableKeyboardLayout() {
    const auto layout = currentKeyboardLayout();
    if (!layout) return nullptr;
    // The lock is taken again after `currentKeyboardLayout` released it.
    std::lock_guard lock(currentMutex());
    // Worked out once per current layout.
    auto& value = current();
    // Recomputed when the current layout was replaced since the last computation (the weak pointer
    // no longer locks to it) or when nothing is cached yet.
    if (value.asciiCapableOf.lock() != layout || !value.asciiCapable) {
        value.asciiCapable = KeyboardLayout::asciiCapable(layout);
        value.asciiCapableOf = layout;
    }
    return value.asciiCapable;
}

void setCurrentKeyboardLayoutSource(std::function<std::shared_ptr<const KeyboardLayout>()> source) {
    std::lock_guard lock(currentMutex());
    // Only takes effect if no layout has been resolved or set yet.
    current().source = std::move(source);
}

void setCurrentKeyboardLayout(std::shared_ptr<const KeyboardLayout> layout) {
    std::lock_guard lock(currentMutex());
    // Marking it set keeps `currentKeyboardLayout` from consulting the source afterwards.
    current().layout = std::move(layout);
    current().set = true;
}

} // namespace tavlin
