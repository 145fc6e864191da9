/*
 * Checks FaceToImageNumber. It turns a face number, a size (0 small, 1 medium, 2 large) and an
 * edition into an image number, or into -1 when the face lies in no range or the size is not 0 to
 * 2. Each range is probed at both ends and just outside them, for both editions. The last test
 * passes the edition field of an Installation.
 */
#include <gtest/gtest.h>

#include "facedata/Bushou.h"
#include "facedata/Installation.h"

namespace {

// One face and the image numbers expected for sizes 0, 1 and 2; the second table leaves these zero
// and expects -1 for all three instead.
struct Case {
  int edition, face;
  int small, medium, large;
};

// Each number is a range start plus the face's offset: base face 1191 gives 6218 + 1191 = 7409
// small, and expansion face 1198 is lowered by 21 to 1177, so it gives 6502 + 1177 = 7679 like
// face 1177 itself.
TEST(FaceToImageNumber, MapsEveryRangeOfBothEditions) {
  const Case cases[] = {
      // user faces, both editions
      {0, 1700, 2203, 1102, 1},
      {1, 1700, 2203, 1102, 1},
      {0, 2799, 3302, 2201, 1100},
      {1, 2799, 3302, 2201, 1100},
      // base game
      {0, 0, 6218, 4761, 3304},
      {0, 1191, 7409, 5952, 4495},
      {0, 4000, 7410, 5953, 4496},
      {0, 4023, 7433, 5976, 4519},  // the same pictures as 5001
      {0, 5001, 7433, 5976, 4519},
      {0, 6026, 7471, 6014, 4557},
      {0, 6090, 7474, 6017, 4560},
      {0, 7015, 7494, 6037, 4580},
      {0, 8179, 7674, 6217, 4760},  // one past the shipped pictures
      // expansion
      {1, 0, 6502, 4903, 3304},
      {1, 1177, 7679, 6080, 4481},
      {1, 1197, 7699, 6100, 4501},
      {1, 1198, 7679, 6080, 4481},  // lowered by 21
      {1, 1218, 7699, 6100, 4501},
      {1, 1337, 7818, 6219, 4620},
      {1, 4000, 7819, 6220, 4621},
      {1, 6035, 7890, 6291, 4692},
      {1, 6095, 7893, 6294, 4695},
      {1, 6105, 7903, 6304, 4705},
      {1, 8179, 8099, 6500, 4901},
  };
  for (const Case& c : cases) {
    // Puts the edition and face into every failure message, since one loop checks all cases.
    SCOPED_TRACE(::testing::Message() << "edition " << c.edition << " face " << c.face);
    EXPECT_EQ(FaceToImageNumber(c.face, 0, c.edition), c.small);
    EXPECT_EQ(FaceToImageNumber(c.face, 1, c.edition), c.medium);
    EXPECT_EQ(FaceToImageNumber(c.face, 2, c.edition), c.large);
  }
}

// Each face sits one past an end of a range tested above (1192 after 1191, 1699 before 1700, 8180
// after 8179), so a widened range fails here; the largest int must not overflow into a range
// either.
TEST(FaceToImageNumber, FacesOutsideEveryRangeAndBadSizes) {
  const Case none[] = {
      {0, -1, 0, 0, 0},    {0, 1192, 0, 0, 0}, {0, 1699, 0, 0, 0}, {0, 2800, 0, 0, 0},
      {0, 3999, 0, 0, 0},  {0, 4024, 0, 0, 0}, {0, 5000, 0, 0, 0}, {0, 6027, 0, 0, 0},
      {0, 6095, 0, 0, 0},  {0, 7016, 0, 0, 0}, {0, 8180, 0, 0, 0}, {1, 1338, 0, 0, 0},
      {1, 6036, 0, 0, 0},  {1, 6090, 0, 0, 0}, {1, 6106, 0, 0, 0}, {0, 2147483647, 0, 0, 0},
  };
  for (const Case& c : none)
    for (int size = 0; size < 3; ++size)
      EXPECT_EQ(FaceToImageNumber(c.face, size, c.edition), -1)
          << "edition " << c.edition << " face " << c.face << " size " << size;
  // Face 1700 is valid, so -1 here can come only from the size.
  for (int size : {-1, 3, 100}) EXPECT_EQ(FaceToImageNumber(1700, size, 0), -1);
}

// Face 1337 exists only in the expansion, so the edition read from the Installation decides
// between 4620 and -1.
TEST(FaceToImageNumber, FollowsTheInstalledEdition) {
  EXPECT_EQ(FaceToImageNumber(1337, 2, kaocg::Installation{1, "", ""}.edition), 4620);
  EXPECT_EQ(FaceToImageNumber(1337, 2, kaocg::Installation{0, "", ""}.edition), -1);
  // An edition of -1 maps face 0 to 6218, as the base game does.
  EXPECT_EQ(FaceToImageNumber(0, 0, kaocg::Installation{-1, "", ""}.edition), 6218);
}

}  // namespace
