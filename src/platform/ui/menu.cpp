/*
 * Builds menu trees of MenuItem nodes, where each node owns its children and keeps a raw
 * back-pointer to its parent, and routes every pop-up through one process-wide PopupPresenter
 * slot. A headless presenter fills the slot until another is installed, and SetPopupPresenter
 * hands ownership of the replaced presenter back to the caller. ScriptedPopupPresenter records
 * each pop-up's rows in pre-order, then answers from a queue. ScopedScriptedPopups swaps it into
 * the slot on construction and puts the previous presenter back on destruction.
 */
#include "platform/ui/menu.h"

#include "platform/base/exceptions.h"

#include <algorithm>

namespace platform {
namespace {

class HeadlessPopupPresenter : public PopupPresenter {
public:
    // Every pop-up is cancelled: no item is ever chosen.
    MenuItem* PopUp(MenuItem&, int, int) override { return nullptr; }
};

std::unique_ptr<PopupPresenter>& Presenter() {
    // The function-local static is created on first use, so the slot is filled before any caller
    // can read it.
    static std::unique_ptr<PopupPresenter> presenter = std::make_unique<HeadlessPopupPresenter>();
    return presenter;
}

}  // namespace

MenuItem::MenuItem(std::string text, std::string name)
    : Name(std::move(name))
    , Text(std::move(text)) {
}

MenuItem::~MenuItem() = default;

MenuItem& MenuItem::Append(std::unique_ptr<MenuItem> item) {
    return Insert(m_children.size(), std::move(item));
}

// The parent pointer is set before insertion, and an index past the end is clamped, so Insert(99,
// x) on three children lands at index 3.
MenuItem& MenuItem::Insert(std::size_t index, std::unique_ptr<MenuItem> item) {
    if (!item)
        throw NilObjectException("no menu item to insert");
    item->m_parent = this;
    index = std::min(index, m_children.size());
    auto it =
        m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return **it;
}

void MenuItem::Remove(std::size_t index) {
    // Erasing the unique_ptr destroys the child's whole subtree.
    if (index < m_children.size())
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
}

MenuItem& MenuItem::Item(std::size_t index) const {
    if (index >= m_children.size())
        throw OutOfBoundsException("menu item " + std::to_string(index) + " of " +
                                   std::to_string(m_children.size()));
    return *m_children[index];
}

MenuItem* MenuItem::Child(const std::string& name) const noexcept {
    for (const auto& child : m_children) {
        if (child->Name == name)
            return child.get();
    }
    return nullptr;
}

// Pre-order: each child is compared before its own descendants, and the item Find is called on is
// never compared itself.
MenuItem* MenuItem::Find(const std::string& name) const noexcept {
    for (const auto& child : m_children) {
        if (child->Name == name)
            return child.get();
        if (MenuItem* found = child->Find(name))
            return found;
    }
    return nullptr;
}

std::unique_ptr<MenuItem> MenuItem::Clone() const {
    auto copy = std::make_unique<MenuItem>(Text, Name);
    copy->KeyboardShortcut = KeyboardShortcut;
    copy->AutoEnable = AutoEnable;
    copy->Enabled = Enabled;
    copy->Checked = Checked;
    copy->Tag = Tag;
    copy->Icon = Icon;
    copy->IsQuitItem = IsQuitItem;
    // Append sets each copied child's parent to the copy, not to the source tree.
    for (const auto& child : m_children)
        copy->Append(child->Clone());
    return copy;
}

void MenuItem::ResetEnabling() noexcept {
    Enabled = AutoEnable;
    for (auto& child : m_children)
        child->ResetEnabling();
}

MenuItem* MenuItem::PopUp(int screenX, int screenY) {
    return CurrentPopupPresenter().PopUp(*this, screenX, screenY);
}

PopupPresenter& CurrentPopupPresenter() {
    return *Presenter();
}

std::unique_ptr<PopupPresenter> SetPopupPresenter(std::unique_ptr<PopupPresenter> presenter) {
    auto previous = std::move(Presenter());
    // A null argument installs a fresh headless presenter, so CurrentPopupPresenter can always
    // dereference the slot.
    Presenter() = presenter ? std::move(presenter) : std::make_unique<HeadlessPopupPresenter>();
    return previous;
}

namespace {

// Rows come out in pre-order, each carrying its parent's name. For a File menu holding Open, File
// gets parent "" and Open gets parent "File".
void RecordRows(const MenuItem& menu, const std::string& parent,
                std::vector<ScriptedPopupPresenter::Row>& rows) {
    for (std::size_t i = 0; i < menu.Count(); ++i) {
        const MenuItem& item = menu.Item(i);
        rows.push_back({item.Name, item.Text, item.Enabled, item.Checked, item.Tag, parent});
        RecordRows(item, item.Name, rows);
    }
}

MenuItem* FindByText(const MenuItem& menu, const std::string& text) {
    for (std::size_t i = 0; i < menu.Count(); ++i) {
        MenuItem& item = menu.Item(i);
        if (item.Text == text)
            return &item;
        if (MenuItem* found = FindByText(item, text))
            return found;
    }
    return nullptr;
}

/// As in a real menu, an item is reachable only when it and every submenu above it are
/// enabled.
bool Reachable(const MenuItem& item, const MenuItem& root) {
    // The walk stops before `root`, so the pop-up menu itself is never tested. Any disabled item
    // or separator between `root` and `item` makes `item` unreachable.
    for (const MenuItem* at = &item; at && at != &root; at = at->Parent()) {
        if (!at->Enabled || at->IsSeparator())
            return false;
    }
    return true;
}

}  // namespace

MenuItem* ScriptedPopupPresenter::PopUp(MenuItem& menu, int screenX, int screenY) {
    // The pop-up is recorded before the queue is read, so even cancelled pop-ups appear in
    // `shown`.
    Shown record{screenX, screenY, {}};
    RecordRows(menu, std::string(), record.rows);
    shown.push_back(std::move(record));
    if (m_answers.empty())
        return nullptr;
    const std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    // A queued nullopt comes from QueueCancel.
    if (!answer)
        return nullptr;
    // A name match anywhere in the tree wins over a text match, even one that is closer to the
    // top.
    MenuItem* chosen = menu.Find(*answer);
    if (!chosen)
        chosen = FindByText(menu, *answer);
    // An item that opens a submenu is no command.
    if (chosen && (!Reachable(*chosen, menu) || chosen->Count() > 0))
        return nullptr;
    return chosen;
}

ScopedScriptedPopups::ScopedScriptedPopups() {
    auto presenter = std::make_unique<ScriptedPopupPresenter>();
    // The raw pointer is kept because ownership passes to the global slot in the next line.
    m_presenter = presenter.get();
    m_previous = SetPopupPresenter(std::move(presenter));
}

ScopedScriptedPopups::~ScopedScriptedPopups() {
    SetPopupPresenter(std::move(m_previous));
}

}  // namespace platform
