// Avatars: the five built-in pictures, the stand-in for a photo that cannot be shown, a profile's
// round avatar as every page draws it, and the choice of a photo through the file chooser.
#include <cmath>
#include <mutex>
#include <string_view>

#include "app.h"
#include "image.h"
#include "platform/file_chooser.h"
#include "platform/platform.h"
#include "profile_store/store_text.h"

namespace launcher {

namespace {

struct BuiltInAvatar {
  const char* id;
  const char* shapes;  // flat shapes in a 100 x 100 view box, background first
};

// Our own drawings, one flat colour per shape.
constexpr BuiltInAvatar kBuiltInAvatars[] = {
    {"fox",
     "<rect width='100' height='100' fill='#2E3B4E'/>"
     "<polygon points='22,18 44,40 26,52' fill='#F08A3C'/><polygon points='78,18 56,40 74,52' fill='#F08A3C'/>"
     "<polygon points='27,27 39,40 29,46' fill='#5A2A12'/><polygon points='73,27 61,40 71,46' fill='#5A2A12'/>"
     "<polygon points='20,44 50,34 80,44 70,70 50,84 30,70' fill='#F08A3C'/>"
     "<polygon points='36,64 50,58 64,64 56,80 50,84 44,80' fill='#F4EDE4'/>"
     "<circle cx='39' cy='52' r='4' fill='#1A1A1A'/><circle cx='61' cy='52' r='4' fill='#1A1A1A'/>"
     "<ellipse cx='50' cy='72' rx='5' ry='3.5' fill='#1A1A1A'/>"},
    {"owl",
     "<rect width='100' height='100' fill='#3B2F5C'/>"
     "<polygon points='24,20 38,34 26,40' fill='#8E7BD6'/><polygon points='76,20 62,34 74,40' fill='#8E7BD6'/>"
     "<ellipse cx='50' cy='60' rx='30' ry='34' fill='#8E7BD6'/><ellipse cx='50' cy='72' rx='18' ry='20' fill='#B8AAEB'/>"
     "<circle cx='38' cy='46' r='11' fill='#F4EDE4'/><circle cx='62' cy='46' r='11' fill='#F4EDE4'/>"
     "<circle cx='38' cy='46' r='5' fill='#1A1A1A'/><circle cx='62' cy='46' r='5' fill='#1A1A1A'/>"
     "<polygon points='45,56 55,56 50,66' fill='#F2C14E'/>"},
    {"robot",
     "<rect width='100' height='100' fill='#1F4A47'/>"
     "<line x1='50' y1='16' x2='50' y2='30' stroke='#9FE3D6' stroke-width='3'/><circle cx='50' cy='14' r='5' fill='#F2894B'/>"
     "<rect x='16' y='44' width='10' height='20' rx='3' fill='#6FBFB2'/><rect x='74' y='44' width='10' height='20' rx='3' fill='#6FBFB2'/>"
     "<rect x='24' y='28' width='52' height='52' rx='12' fill='#9FE3D6'/>"
     "<rect x='34' y='42' width='11' height='11' rx='3' fill='#13302E'/><rect x='55' y='42' width='11' height='11' rx='3' fill='#13302E'/>"
     "<rect x='38' y='64' width='24' height='5' rx='2.5' fill='#13302E'/>"},
    {"cat",
     "<rect width='100' height='100' fill='#4A2A3A'/>"
     "<polygon points='22,20 44,36 24,50' fill='#F28AB2'/><polygon points='78,20 56,36 76,50' fill='#F28AB2'/>"
     "<polygon points='27,28 38,37 28,44' fill='#B8507A'/><polygon points='73,28 62,37 72,44' fill='#B8507A'/>"
     "<circle cx='50' cy='56' r='28' fill='#F28AB2'/>"
     "<ellipse cx='40' cy='52' rx='3.5' ry='6' fill='#1A1A1A'/><ellipse cx='60' cy='52' rx='3.5' ry='6' fill='#1A1A1A'/>"
     "<polygon points='45,62 55,62 50,68' fill='#7A2B4A'/>"
     "<g stroke='#F4EDE4' stroke-width='2' stroke-linecap='round'>"
     "<line x1='14' y1='62' x2='36' y2='66'/><line x1='14' y1='72' x2='36' y2='70'/>"
     "<line x1='86' y1='62' x2='64' y2='66'/><line x1='86' y1='72' x2='64' y2='70'/></g>"},
    {"skull",
     "<rect width='100' height='100' fill='#2A2A2E'/>"
     "<circle cx='50' cy='44' r='28' fill='#EDE6D6'/><rect x='32' y='56' width='36' height='26' rx='10' fill='#EDE6D6'/>"
     "<circle cx='39' cy='44' r='7' fill='#2A2A2E'/><circle cx='61' cy='44' r='7' fill='#2A2A2E'/>"
     "<polygon points='50,53 46,61 54,61' fill='#2A2A2E'/>"
     "<g stroke='#2A2A2E' stroke-width='2.5'><line x1='42' y1='68' x2='42' y2='80'/>"
     "<line x1='50' y1='68' x2='50' y2='80'/><line x1='58' y1='68' x2='58' y2='80'/></g>"},
};

// Stands for a photo avatar whose picture is missing or cannot be read.
constexpr const char* kPhotoPlaceholder =
    "<rect width='100' height='100' fill='#3A4150'/>"
    "<circle cx='50' cy='40' r='17' fill='#9AA3B2'/>"
    "<path d='M16 100 Q16 62 50 62 Q84 62 84 100 Z' fill='#9AA3B2'/>";

}  // namespace

const char* AvatarShapes(std::string_view id) {
  if (id == "photo") return kPhotoPlaceholder;
  for (const BuiltInAvatar& avatar : kBuiltInAvatars)
    if (id == avatar.id) return avatar.shapes;
  return kBuiltInAvatars[0].shapes;  // any other word shows the fox
}

const char* AvatarIdOf(int32_t index) {
  if (index < 0) return "photo";
  return kBuiltInAvatarIds[index > 4 ? 4 : index];
}

int32_t AvatarIndexOf(const std::string& id) {
  if (id == "photo") return -1;
  for (int32_t i = 0; i < 5; ++i)
    if (id == kBuiltInAvatarIds[i]) return i;
  return 0;
}

void App::DrawAvatar(ImVec2 pos, float size, const std::string& avatar, TextureHandle photo, int32_t colour) {
  const float s = ui::Scale();
  const float ring = size < 48 ? 2.0f : size < 96 ? 3.0f : 4.0f;
  const float d = size * s;
  const uint32_t fill = kProfileColors[colour < 0 ? 0 : colour > 5 ? 5 : colour];
  const ImVec2 centre(std::floor(pos.x + d / 2 + 0.5f), std::floor(pos.y + d / 2 + 0.5f));
  ImGui::GetWindowDrawList()->AddCircleFilled(centre, d / 2, fill, 64);
  const ImVec2 a(pos.x + ring * s, pos.y + ring * s), b(pos.x + d - ring * s, pos.y + d - ring * s);
  if (avatar == "photo" && photo)
    ui::DrawImage(photo, a, b, true);
  else
    ui::DrawSvgShapes(AvatarShapes(avatar), 100, a, b, true);
}

void App::OpenCreateProfile() {
  profileDialog = ProfileDialog::CreateProfile;
  profileDialogOpened = false;
  createName = Utf8Prefix(TrimSpace(platform::UserDisplayName()), kProfileNameLimit);
  createAvatar = 0;
  createColor = 0;
  SetPhoto(std::nullopt);
  createError.clear();
}

void App::ChoosePhoto() {
  std::shared_ptr<DialogResult> answer = photoDialog;
  platform::ShowOpenFileDialog("JPG, PNG", "jpg;jpeg;png;bmp;gif;webp;heic", [answer](std::optional<std::string> path) {
    if (!path) return;
    std::lock_guard lock(answer->lock);
    answer->path = std::move(path);
  });
}

void App::PollPhotoChoice() {
  if (profileDialog != ProfileDialog::CreateProfile) return;
  std::optional<std::string> chosen;
  {
    std::lock_guard lock(photoDialog->lock);
    chosen.swap(photoDialog->path);
  }
  if (!chosen) return;
  // The size is checked before a pixel is decoded: a huge or broken picture is refused.
  auto image = DecodeImageFileScaled(std::filesystem::path(*chosen), AvatarPhotos::kSide);
  if (!image) {
    createError = Text(322);
    return;
  }
  createError.clear();
  SetPhoto(std::move(image));
  createAvatar = -1;
}

void App::SetPhoto(std::optional<Image> image) {
  GraphicsHost::ReleaseTexture(createPhotoTexture);
  createPhotoTexture = nullptr;
  createPhoto = std::move(image);
  if (createPhoto)
    createPhotoTexture = GraphicsHost::CreateTexture(createPhoto->pixels.data(), static_cast<int>(createPhoto->width),
                                                     static_cast<int>(createPhoto->height));
}

}  // namespace launcher
