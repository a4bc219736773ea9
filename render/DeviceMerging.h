// What the scenes rely on the device to merge. The GL device keeps frames' pixels and
// merges draws, so that the software rasteriser shades less (platform/d3d8/gl/gl_keeper.h);
// the scenes and the sprite list shape their draws so that it can. These are the
// promises they build on, each with what a draw must be to have it, and the test that
// holds the device to it (tests/platform/d3d_gl_keeping_test.cpp and
// d3d_gl_target_test.cpp). A promise only ever saves work: with keeping off
// (PLATFORM_FRAME_KEEPING=0, platform::SetFrameKeeping) every draw is made as asked, and
// the pictures are the same either way (within 2 a channel for a kept tail).
//
// Every promise is for draws on the back buffer with keeping on. A draw that tests or
// writes depth has only its own layers merged (layers in one pass); the others want a
// draw that neither tests nor writes depth.
//
// Still picture put back. A draw with no alpha test and no blend, every colour channel
// written and no culling, drawn exactly as in the frame before (the same vertices,
// states and pictures), is put back from a copy of the pixels it drew: a backdrop over
// the whole viewport in one blit. The scenes' pictures are such draws, and so is the
// valley's painting below its sky, drawn replacing what lies beneath (source one, zero).
//   GLDeviceTest.ABackdropDrawnAgainUnchangedIsCopiedWithTheSamePixels
//
// Picture in pieces. Such a picture drawn as upright pieces (the sprite list cuts an
// opaque picture around the panels painted over it, render/QuadCut.h) goes back one blit
// a piece, with the pixels its triangles drew.
//   GLDeviceTest.APictureInPiecesIsPutBackWithThePixelsItsTrianglesDrew
//
// Opening put back. A frame's opening is a backdrop over the whole viewport and the draws
// after it that neither test nor write depth. The draws it begins with, the same as in
// the frame before, are put back from one copy, and only the draws after them are
// made: a scene draws its still picture and still shapes first and what moves after.
//   GLDeviceTest.AnOpeningDrawnAgainUnchangedIsPutBackWithTheSamePixels
//
// Layers in one pass. One draw of equal runs of triangles lying exactly on one another,
// each blended "over" or added (stages that select or modulate), is composed in one pass
// that shades each pixel once: the treasury's sun rays are two sheets in one draw.
//   GLDeviceTest.LayersInOneDrawMatchTheSameLayersDrawnInTurn
//
// Layers over the kept opening. Such a draw right after the kept part of an opening, of
// two to four layers of one quad each over the whole viewport, every colour channel
// written, is composed straight over the kept pixels in one pass: the treasury draws its
// sun rays right after its picture.
//   GLDeviceTest.LayersAfterAKeptOpeningAreComposedOverItWithTheSamePixels
//
// One quad over the kept opening. A draw of one quad over the whole viewport right after
// the kept part of an opening, or right after a still backdrop put back alone, blended
// "over" (its colour weighed by its alpha or premultiplied), stages that select or
// modulate (an argument's alpha may be replicated), every colour channel written, is
// composed straight over the kept pixels in one pass: the museum lays its dust tile over
// the screen right after its picture.
//   GLDeviceTest.APremultipliedQuadAfterAKeptOpeningIsComposedOverItWithTheSamePixels
//
// Layer joining the pass. The draw right after those layers joins their pass as one more
// layer when it is one quad on theirs, reading the same second picture (the mask) at the
// same coordinates with the same sampling, with the same render states and a picture of
// its own on stage 0: the treasury's added dust tile after its sun rays (scene::DustTile).
// Both take their render states from one definition (scene::SetMaskedPassStates), and
// the scene's frame is held to the merge.
//   GLDeviceTest.ALayerOnTheSameMaskJoinsTheLayersComposedOverAKeptOpening
//   SceneShotsTest.TreasuryDustJoinsItsSunRaysPass
//
// Still shapes over moving layers. Shapes blended "over" (source alpha, inverse source
// alpha), every colour channel written, at most 64 triangles a draw, the same frame after
// frame, after draws that change (a location's frame and the board's back over the
// drifting dust), are kept in a copy of their own and put back over the moving draws in
// one pass: those that end the opening, and a run of them after a draw that uses depth.
// Where they hide all beneath (cells of their copy wholly opaque: the treasury's board)
// they go back by blits.
//   GLDeviceTest.StillShapesOverMovingLayersArePutBackWithThePixelsTheyDraw
//   GLDeviceTest.OpaqueStillShapesArePutBackByCopiesWithThePixelsTheyDraw
//
// Drawing into a texture. A target set ends the frame's opening (its draws are made on
// the back buffer first), so a scene draws into its textures before the frame's first
// draw to keep its opening whole (scene::DustTile::Render).
//   GLTargetTest.ATargetSetWhileAnOpeningIsHeldLeavesTheOpeningOnTheBackBuffer
//
// Drawing into a texture while warming up. A load's warm-up draw (CDevice::WarmingUp)
// writes no pixel, into a texture either, and marks no target rewritten. Whoever draws
// into a texture of its own and keeps a record of what it holds still makes every draw
// then, so that each state is compiled, but leaves its record as it was: the frames
// after are those of no warm-up. So do the treasury's light (its weight), the dust tiles
// (their quads and layers) and the museum's kept dust picture (what it holds):
// scene::TreasuryLight, scene::DustTile, scene::KeptPicture.
//   SceneShotsTest.AWarmUpDrawLeavesEveryFrameAfterItAsItWas
//   LoadWarmUp.TheFramesAfterALevelsLoadAreThoseOfALoadWithoutIt
//   LoadWarmUp.TheFramesAfterTheStorysLoadAreThoseOfALoadWithoutIt
//
// A kept picture from a texture. A picture drawn into a texture before the frame and not
// drawn into again since, laid over the whole viewport as a still picture, is put back
// with the opening from the device's copy: the museum's painting with its dust, kept
// while the dust drifts slower than a level in three frames (scene::KeptPicture).
//   SceneShotsTest.MuseumKeepsItsDustOnlyWhileItStaysWithinTwoStepsOfTheFrames
//
// Nothing drawn into a texture is kept. What is drawn into a texture is made at once, as
// asked, and a picture read from a texture drawn again is never put back from a copy: a
// tile drawn each frame shows this frame's dust.
//   GLTargetTest.APictureFromATargetDrawnAgainIsNeverPutBackFromAKeptCopy
#pragma once
