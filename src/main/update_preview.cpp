#include "main/main_form.h"

void TMainForm::UpdatePreview() {}
