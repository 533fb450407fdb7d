// Taking pictures in (by copy and in place), handing them out, and the mask flag.
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

// A descriptor made by hand, for the shapes SafeArrayCreate will not make.
struct HandArray {
  SAFEARRAY* array = nullptr;
  std::vector<uint8_t> data;
  HandArray(VARTYPE vt, std::vector<std::pair<ULONG, LONG>> dims, bool withType = true,
            size_t dataBytes = 64) : data(dataBytes) {
    if (withType) SafeArrayAllocDescriptorEx(vt, static_cast<UINT>(dims.size()), &array);
    else {
      SafeArrayAllocDescriptor(static_cast<UINT>(dims.size()), &array);
      array->cbElements = 1;
    }
    for (size_t i = 0; i < dims.size(); ++i)
      array->rgsabound[dims.size() - 1 - i] = {dims[i].first, dims[i].second};
    array->pvData = dataBytes ? data.data() : nullptr;
  }
  ~HandArray() {
    array->pvData = nullptr;
    SafeArrayDestroyDescriptor(array);
  }
};

TEST(SetSafeArray, AcceptsAnyLowerBoundsAndKeepsBytes) {
  const Picture picture = RandomPicture(5, 3, 1);
  for (LONG lower : {0, 1, -7}) {
    ComPtr<IVideoTransform> object = NewTransform();
    ArrayPtr array = MakeImageArray(picture, lower, lower, lower);
    SAFEARRAY* raw = array.get();
    ASSERT_EQ(object->SetSafeArray(&raw), S_OK) << "lower bound " << lower;
    EXPECT_PICTURE_EQ(Fetch(object.get()), picture);
  }
}

TEST(SetSafeArray, SmallestPictureAcceptedThinOnesLeaveNoPicture) {
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), RandomPicture(2, 2, 2));
  EXPECT_EQ(Impl(object.get()).State().ByteSize, 16);

  for (auto [w, h] : {std::pair{1, 5}, std::pair{5, 1}}) {
    Load(object.get(), RandomPicture(3, 3, 3));
    ArrayPtr thin = MakeImageArray(Picture(w, h));
    SAFEARRAY* raw = thin.get();
    EXPECT_EQ(object->SetSafeArray(&raw), S_FALSE);
    SAFEARRAY* out = nullptr;
    EXPECT_EQ(object->GetSafeArray(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(Impl(object.get()).State().HasPicture());
  }
}

TEST(PictureExchange, MalformedArraysLeaveThePreviousPicture) {
  const Picture previous = RandomPicture(4, 4, 4);
  HandArray channels3(VT_UI1, {{3, 0}, {4, 0}, {4, 0}});
  HandArray channels5(VT_UI1, {{5, 0}, {4, 0}, {4, 0}});
  HandArray twoDims(VT_UI1, {{4, 0}, {4, 0}});
  HandArray fourDims(VT_UI1, {{4, 0}, {4, 0}, {4, 0}, {1, 0}});
  HandArray shorts(VT_UI2, {{4, 0}, {4, 0}, {4, 0}}, true, 128);
  HandArray untyped(VT_UI1, {{4, 0}, {4, 0}, {4, 0}}, false);
  HandArray wideElements(VT_UI1, {{4, 0}, {4, 0}, {4, 0}});
  wideElements.array->cbElements = 2;
  for (SAFEARRAY* bad : {channels3.array, channels5.array, twoDims.array, fourDims.array,
                         shorts.array, untyped.array, wideElements.array, static_cast<SAFEARRAY*>(nullptr)}) {
    ComPtr<IVideoTransform> object = NewTransform();
    Load(object.get(), previous);
    SAFEARRAY* raw = bad;
    EXPECT_EQ(object->SetSafeArray(&raw), S_FALSE);
    EXPECT_EQ(object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(bad)), S_FALSE);
    EXPECT_PICTURE_EQ(Fetch(object.get()), previous);
  }
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), previous);
  EXPECT_EQ(object->SetSafeArray(nullptr), S_FALSE);
  EXPECT_PICTURE_EQ(Fetch(object.get()), previous);
}

TEST(SetSafeArrayPtr, MissingDataBlockLeavesNoPicture) {
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), RandomPicture(4, 4, 5));
  HandArray empty(VT_UI1, {{4, 0}, {4, 0}, {4, 0}}, true, 0);
  EXPECT_EQ(object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(empty.array)), S_FALSE);
  EXPECT_FALSE(Impl(object.get()).State().HasPicture());
}

TEST(PictureExchange, PicturesBeyondThe32BitByteSizeAreRejectedWithoutChange) {
  const Picture previous = RandomPicture(3, 3, 6);
  // 4 x 40000 x 40000 bytes would be 6.4 GB; the descriptor points at a small
  // block that must never be read.  The last two claim extents whose product
  // times 4 passes 63 bits (2^31 x 2^31 x 4 is 2^64, which would wrap to 0).
  for (auto [w, h] : {std::pair{40000u, 40000u}, std::pair{2u, 0x7FFFFFFFu}, std::pair{23171u, 23171u},
                      std::pair{0x80000000u, 0x40000000u}, std::pair{0x80000000u, 0x80000000u}}) {
    HandArray huge(VT_UI1, {{4, 0}, {w, 0}, {h, 0}});
    ComPtr<IVideoTransform> object = NewTransform();
    Load(object.get(), previous);
    SAFEARRAY* raw = huge.array;
    EXPECT_EQ(object->SetSafeArray(&raw), S_FALSE) << w << " x " << h;
    EXPECT_EQ(object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(huge.array)), S_FALSE);
    EXPECT_PICTURE_EQ(Fetch(object.get()), previous);
    EXPECT_EQ(Impl(object.get()).State().OwnedCapacity, kInitialOwnedCapacity);
  }
}

TEST(PictureExchange, OwnedBufferGrowsToExactSizeAndIsReused) {
  ComPtr<IVideoTransform> object = NewTransform();
  const ImageState& state = Impl(object.get()).State();
  EXPECT_EQ(state.OwnedCapacity, 1920000);
  ASSERT_NE(state.OwnedBuffer, nullptr);

  Load(object.get(), RandomPicture(1000, 1000, 7));
  EXPECT_EQ(state.OwnedCapacity, 4000000);
  const uint8_t* grown = state.OwnedBuffer;
  EXPECT_EQ(state.Pixels, grown);

  const Picture smaller = RandomPicture(640, 480, 8);
  Load(object.get(), smaller);
  EXPECT_EQ(state.OwnedCapacity, 4000000);
  EXPECT_EQ(state.OwnedBuffer, grown);
  EXPECT_EQ(state.ByteSize, 640 * 480 * 4);
  EXPECT_PICTURE_EQ(Fetch(object.get()), smaller);
}

TEST(PictureExchange, CopyLeavesHostArrayAloneBindingWorksInPlace) {
  const Picture picture = RandomPicture(6, 4, 9);
  ArrayPtr hostArray = MakeImageArray(picture);
  auto* hostBytes = static_cast<uint8_t*>(hostArray->pvData);

  ComPtr<IVideoTransform> copying = NewTransform();
  SAFEARRAY* raw = hostArray.get();
  ASSERT_EQ(copying->SetSafeArray(&raw), S_OK);
  EXPECT_NE(Impl(copying.get()).State().Pixels, hostBytes);

  ComPtr<IVideoTransform> binding = NewTransform();
  ASSERT_EQ(binding->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(hostArray.get())), S_OK);
  EXPECT_EQ(Impl(binding.get()).State().Pixels, hostBytes);
  const uint8_t* owned = Impl(binding.get()).State().OwnedBuffer;
  EXPECT_NE(owned, nullptr);  // kept for a later SetSafeArray
  EXPECT_EQ(Impl(binding.get()).State().OwnedCapacity, kInitialOwnedCapacity);
}

TEST(GetSafeArray, MakesZeroBasedCopiesAndReplacesTheEarlierOne) {
  const Picture picture = RandomPicture(7, 5, 10);
  ComPtr<IVideoTransform> object = NewTransform();
  Load(object.get(), picture);
  SAFEARRAY* out = nullptr;
  ASSERT_EQ(object->GetSafeArray(&out), S_OK);
  ASSERT_NE(out, nullptr);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(out, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);
  for (UINT dim = 1; dim <= 3; ++dim) {
    LONG lower = -1;
    SafeArrayGetLBound(out, dim, &lower);
    EXPECT_EQ(lower, 0);
  }
  EXPECT_PICTURE_EQ(ReadImageArray(out), picture);
  SAFEARRAY* first = out;
  ASSERT_EQ(object->GetSafeArray(&out), S_OK);  // destroys `first`
  EXPECT_NE(out, nullptr);
  EXPECT_PICTURE_EQ(ReadImageArray(out), picture);
  (void)first;
  SafeArrayDestroy(out);

  // A descriptor of element size 0 in the variable is not destroyed: it stays the host's.
  SAFEARRAY* sizeless = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptor(1, &sizeless), S_OK);
  sizeless->cbElements = 0;
  SAFEARRAY* variable = sizeless;
  ASSERT_EQ(object->GetSafeArray(&variable), S_OK);
  EXPECT_NE(variable, sizeless);
  EXPECT_EQ(SafeArrayGetDim(sizeless), 1u);
  SafeArrayDestroy(variable);
  SafeArrayDestroyDescriptor(sizeless);
}

TEST(GetSafeArray, WithoutPictureOrReferenceChangesNothing) {
  ComPtr<IVideoTransform> object = NewTransform();
  SAFEARRAY* sentinel = reinterpret_cast<SAFEARRAY*>(0x1234);
  SAFEARRAY* out = sentinel;
  EXPECT_EQ(object->GetSafeArray(&out), S_FALSE);
  EXPECT_EQ(out, sentinel);
  Load(object.get(), RandomPicture(2, 2, 11));
  EXPECT_EQ(object->GetSafeArray(nullptr), S_FALSE);
}

TEST(GetSafeArray, NeverFreesTheBoundPicture) {
  const Picture picture = RandomPicture(4, 3, 12);
  ArrayPtr hostArray = MakeImageArray(picture);
  ComPtr<IVideoTransform> object = NewTransform();
  ASSERT_EQ(object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(hostArray.get())), S_OK);
  SAFEARRAY* variable = hostArray.get();
  ASSERT_EQ(object->GetSafeArray(&variable), S_OK);
  EXPECT_NE(variable, hostArray.get());
  // The bound array is still whole and still the object's picture.
  EXPECT_PICTURE_EQ(ReadImageArray(hostArray.get()), picture);
  EXPECT_PICTURE_EQ(Fetch(object.get()), picture);
  SafeArrayDestroy(variable);
}

TEST(UseMask, OnlyVariantTrueSetsIt) {
  ComPtr<IVideoTransform> object = NewTransform();
  VARIANT_BOOL mask = 7;
  EXPECT_EQ(object->get_UseMask(&mask), S_OK);
  EXPECT_EQ(mask, VARIANT_FALSE);
  const struct { VARIANT_BOOL put; VARIANT_BOOL got; } cases[] = {
      {VARIANT_TRUE, VARIANT_TRUE}, {1, VARIANT_FALSE}, {VARIANT_TRUE, VARIANT_TRUE},
      {0, VARIANT_FALSE}, {static_cast<VARIANT_BOOL>(0x7FFF), VARIANT_FALSE}};
  for (const auto& c : cases) {
    EXPECT_EQ(object->put_UseMask(c.put), S_OK);
    EXPECT_EQ(object->get_UseMask(&mask), S_OK);
    EXPECT_EQ(mask, c.got) << "put " << c.put;
  }
  EXPECT_EQ(object->get_UseMask(nullptr), E_POINTER);
}

TEST(UseMask, PersistsAcrossPictures) {
  ComPtr<IVideoTransform> object = NewTransform();
  object->put_UseMask(VARIANT_TRUE);
  Load(object.get(), RandomPicture(3, 3, 13));
  Load(object.get(), RandomPicture(5, 2, 14));
  VARIANT_BOOL mask = 0;
  object->get_UseMask(&mask);
  EXPECT_EQ(mask, VARIANT_TRUE);
}

}  // namespace
}  // namespace vorlane::test
