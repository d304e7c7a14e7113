// The child list of a dialog or a button. The list owns its elements: they are created with new
// and appended, and the list deletes them, in DeleteChildren or, for what is still listed, in its
// destructor. A holder whose window goes first (a dialog, a button) calls DeleteChildren before
// destroying it, so each element's window ends while its parent still exists. Nobody else deletes
// a listed element.
#pragma once

#include <vector>

class CQZin;

class CQZContainer {
 public:
  CQZContainer() = default;
  ~CQZContainer();
  CQZContainer(const CQZContainer&) = delete;
  CQZContainer& operator=(const CQZContainer&) = delete;

  // The child at `index`, null outside the list.
  CQZin* GetAt(int index) const;
  // The first child (in list order) with the control id, else null.
  CQZin* FindById(int ctrl_id) const;
  // Deletes every element in list order and empties the list.
  void DeleteChildren();

  std::vector<CQZin*> m_vecChildren;  // creation order; owned
};
