#include "skin/CQZContainer.h"

#include "skin/CQZin.h"

CQZin* CQZContainer::GetAt(int index) const {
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
