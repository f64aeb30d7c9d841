#pragma once
#include "system/qdlj.h"

namespace tarvo {

// Chooses the folder of the automatic backup and writes it to the settings file at once.
class TFormqdlj2 : public FolderChooser {
    Q_OBJECT
  public:
    explicit TFormqdlj2(TFormxtbf* screen);

  protected:
    void BitBtn2Click() override;
};

}  // namespace tarvo
