/* A transition from picture A to picture B made of DrawMovObject's patterns,
 * the one implementation that the command line, the frei0r mixer and Python
 * (through ctypes) call, so that every host gives the same frames.
 *
 * The rule, at completeness p with pattern code T and Divisions D:
 *   coverage  C = DrawMovObject(p, T, D, white 0xFFFFFF, Alpha 255) drawn on
 *                 a black picture of the same size;
 *   moved A   M = DrawMovObject(p, T, D, 0, Alpha 0) drawn on a copy of A:
 *                 the patterns that slide the content move it, and at
 *                 opacity 0 the tint leaves every byte as it was;
 *   result      = (M x (255 - c) + B x c + 127) / 255 for each of the four
 *                 bytes of a pixel, c being the blue byte of C there.
 * A white tint at full opacity makes c 0 or 255, so the result is M where
 * the pattern leaves the picture alone and B where it covers it; the blend
 * is written for the general case and gives exactly M at c = 0 and exactly
 * B at c = 255.  At p = 0 no pattern draws anything, so the result is A.
 *
 * Pictures are four bytes a pixel (B, G, R, MaskByte), rows with no padding,
 * all in one row order: bottom-up (the component's memory order) or
 * top-down (as video frames arrive); the pattern is placed on the picture as
 * displayed either way.  `out` may be `a` or `b`.
 *
 * One renderer holds one VideoTransform object and two working pictures;
 * calls on one renderer must not overlap, renderers share nothing.  No
 * function throws or keeps the caller's pointers.
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VORLANE_TRANSITION_API __attribute__((visibility("default")))
#else
#define VORLANE_TRANSITION_API
#endif

typedef struct VorlaneTransition VorlaneTransition;

enum VorlaneRowOrder { VORLANE_ROWS_BOTTOM_UP = 0, VORLANE_ROWS_TOP_DOWN = 1 };

/* Results of VorlaneTransitionRender. */
enum VorlaneTransitionStatus {
  VORLANE_TRANSITION_DONE = 0,
  /* Width or height below 2: the component draws no pattern on such a
     picture, so nothing is covered and `out` holds A. */
  VORLANE_TRANSITION_TOO_SMALL = 1,
  VORLANE_TRANSITION_BAD_ARGUMENT = -1,  /* null pointer, negative size, unknown row order */
  VORLANE_TRANSITION_NO_MEMORY = -2,
  VORLANE_TRANSITION_COMPONENT_FAILED = -3
};

/* A renderer with its own VideoTransform object; null when the object
   cannot be made. */
VORLANE_TRANSITION_API VorlaneTransition* VorlaneTransitionCreate(void);
VORLANE_TRANSITION_API void VorlaneTransitionDestroy(VorlaneTransition* renderer);

/* 1 when `type` names one of DrawMovObject's patterns, 0 otherwise. */
VORLANE_TRANSITION_API int32_t VorlaneTransitionIsPattern(int32_t type);

/* Writes the transition from `a` to `b` at `completeness` into `out`
   (width x height x 4 bytes each). */
VORLANE_TRANSITION_API int32_t VorlaneTransitionRender(VorlaneTransition* renderer, const uint8_t* a,
                                                       const uint8_t* b, uint8_t* out, int32_t width,
                                                       int32_t height, int32_t rowOrder, double completeness,
                                                       int32_t type, int32_t divisions);

#ifdef __cplusplus
}
#endif
