#pragma once
// Speed buttons take one click per double-click.
class QWidget;

namespace crovanta {

// Makes every button among `window`'s children count a double-click as one
// click. Qt presses a button again for the second press of a double-click, so
// a link would open twice and "Remove images" would remove the selected rows
// and then, with nothing selected any more, all the others.
void CountDoubleClicksOnceOnButtons(QWidget* window);

}  // namespace crovanta
