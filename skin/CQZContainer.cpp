/*
 * Looks up and deletes the elements held in a dialog's or button's child list.
 */
#include "skin/CQZContainer.h"

#include "skin/CQZin.h"

CQZContainer::~CQZContainer() {
  DeleteChildren();
}

void CQZContainer::DeleteChildren() {
  // Taken out first: an element's destructor never sees itself still listed.
  std::vector<CQZin*> children;
  children.swap(m_vecChildren);
  for (CQZin* child : children)
    delete child;
}

CQZin* CQZContainer::GetAt(int index) const {
  // The negative test must come before the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<size_t>(index) >= m_vecChildren.size())
    return nullptr;
  return m_vecChildren[static_cast<size_t>(index)];
}

CQZin* CQZContainer::FindById(int ctrl_id) const {
  for (CQZin* child : m_vecChildren) {
    if (child != nullptr && child->m_nCtrlID == ctrl_id)
      return child;
  }
  return nullptr;
}
