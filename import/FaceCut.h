// The cuts of a face from a larger picture: the largest centred cut of a
// face's aspect, and scaling a cut to a face by area averaging. The range
// selection and kaocgtool's one-picture import both cut through these.
#pragma once

class CDIB;

namespace kaocg_import {

struct CutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The largest rectangle of exactly aspectWidth : aspectHeight (whole
// multiples of the reduced ratio) centred in a width × height picture, the
// odd pixel of a centring going to the right and the bottom. Width 0 when
// the picture is smaller than the reduced ratio.
CutRect CentredCut(int width, int height, int aspectWidth, int aspectHeight);

// Scales the cut of a 24-bit picture to a new 24-bit picture of width ×
// height: every pixel is the mean of the picture area it covers, each
// picture pixel weighted by the part of it that is covered, rounded to the
// nearest value. The cut must lie inside the picture. False (face untouched)
// for an empty cut or size, or when memory runs out.
bool ScaleByAreaAverage(const CDIB& picture, const CutRect& cut, int width, int height, CDIB& face);

}  // namespace kaocg_import
