#pragma once

// The main window's result review: the parsed-input grid, the result grid with its
// check boxes, the score-override pane and the threshold box. TMainForm declares the
// operations (MainFormUnit.h); the rules they apply live in ResultReview.h and the
// grids' columns in ReviewGrids.h.

#include "ResultReview.h"
#include "ReviewGrids.h"
