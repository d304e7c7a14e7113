// The child list of a dialog or a button. The list does not own its elements: whoever created
// them deletes them.
#pragma once

#include <vector>

class CQZin;

class CQZContainer {
 public:
  // The child at `index`, null outside the list.
  CQZin* GetAt(int index) const;
  // The first child (in list order) with the control id, else null.
  CQZin* FindById(int ctrl_id) const;

  std::vector<CQZin*> m_vecChildren;  // creation order
};
