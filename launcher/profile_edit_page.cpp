// The profile edit page: the current profile edited, or a new one made, with a preview of how
// every launcher of the store shows it; saving, cancelling, and deleting with a second press.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <ctime>

#include "app.h"
#include "profile_style.h"
#include "profile_store/store_text.h"

namespace launcher {

using namespace profile_style;

namespace {

constexpr size_t kMottoLimit = 40;

}  // namespace

void App::OpenEditProfile() {
  const launcher::Profile* profile = profileStore.CurrentProfile();
  if (!profile || profileStore.read_only) return;
  ShowEditForm(profile->id, profile->name, profile->motto, AvatarIndexOf(profile->avatar), profile->color);
}

void App::OpenNewProfile() {
  if (profileStore.read_only) return;
  ShowEditForm("", "", "", 4, static_cast<int32_t>(profileStore.profiles.size() % 6));
}

void App::ShowEditForm(const std::string& id, const std::string& name, const std::string& motto, int32_t avatar,
                       int32_t colour) {
  editForm.returnPage = page == Profile ? Profile : Profiles;
  editForm.editingId = id;
  editForm.name = name;
  editForm.motto = motto;
  editForm.avatarIndex = avatar;
  editForm.colorIndex = colour;
  editForm.photo.reset();
  GraphicsHost::ReleaseTexture(editForm.photoTexture);
  editForm.photoTexture = nullptr;
  editForm.deleteArmed = false;
  editForm.message.clear();
  ShowPage(ProfileEdit, false);
}

void App::EditField(float x, float y, float width, const char* label, std::string& text, int limit,
                    const char* placeholder, const char* id) {
  const float s = ui::Scale();
  const ui::TextStyle labelStyle{3, 14, 0}, counterStyle{0, 13, 0};
  const float line = ui::LineHeight(labelStyle);
  ui::DrawText(labelStyle, ImVec2(x, y), kText, label);
  char counter[48];
  std::snprintf(counter, sizeof counter, "%zu / %zu", Utf8Length(text), static_cast<size_t>(limit));
  ui::DrawText(counterStyle, ImVec2(x + width - ui::MeasureText(counterStyle, counter).x, y), kMuted, counter, line);
  const float top = y + line + 8 * s;
  ui::TextField(id, ImVec2(x, top), ImVec2(x + width, top + 48 * s), text, limit, placeholder);
}

void App::ProfileEditPage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const bool editing = !editForm.editingId.empty();
  const launcher::Profile* current = profileStore.CurrentProfile();
  if (profileStore.read_only || (editing && !current)) {
    ShowPage(current ? Profiles : Home, false);
    return;
  }
  if (editing && current->id != editForm.editingId) {
    OpenEditProfile();  // the current profile changed meanwhile: the form follows it
    return;
  }

  // A photo picked in the file chooser, unless the create-profile form takes it.
  if (profileDialog != ProfileDialog::CreateProfile) {
    std::optional<std::string> chosen;
    {
      std::lock_guard lock(photoDialog->lock);
      chosen.swap(photoDialog->path);
    }
    if (chosen) {
      // The size is checked before a pixel is decoded: a huge or broken picture is refused.
      if (auto image = DecodeImageFileScaled(std::filesystem::path(*chosen), AvatarPhotos::kSide)) {
        GraphicsHost::ReleaseTexture(editForm.photoTexture);
        editForm.photo = std::move(image);
        editForm.photoTexture = GraphicsHost::CreateTexture(editForm.photo->pixels.data(),
                                                            static_cast<int>(editForm.photo->width),
                                                            static_cast<int>(editForm.photo->height));
        editForm.avatarIndex = -1;
        editForm.message.clear();
      } else {
        editForm.message = Text(322);
      }
    }
  }
  TextureHandle photo = editForm.photoTexture;
  if (!photo && editing) photo = AvatarPhoto(*current);
  const std::string trimmed = TrimSpace(editForm.name);

  // Preview.
  const ImVec2 previewMin(min.x + 40 * s, min.y + 24 * s), previewMax(min.x + 40 * s + 380 * s, max.y - 20 * s);
  ui::FillRect(previewMin, previewMax, kPanel, 14);
  ui::StrokeRect(previewMin, previewMax, kPanelOutline, 14, 1);
  const float c = (previewMin.x + previewMax.x) / 2;
  const float textWidth = (previewMax.x - previewMin.x) - 40 * s;
  ui::DrawText(ui::TextStyle{3, 12, 0.14f}, ImVec2(previewMin.x + 28 * s, previewMin.y + 28 * s), kAccent,
               ui::ToUpper(Text(499)));
  DrawAvatar(ImVec2(c - 90 * s, previewMin.y + 74 * s), 180, AvatarIdOf(editForm.avatarIndex), photo, editForm.colorIndex);
  const ui::TextStyle nameStyle{6, 34, 0}, mottoStyle{0, 15, 0}, levelStyle{3, 13, 0.06f}, noteStyle{0, 13, 0};
  const float nameTop = previewMin.y + 74 * s + 180 * s + 22 * s;
  DrawCentred(nameStyle, c, nameTop, trimmed.empty() ? kMuted : kText,
              ui::Ellipsize(nameStyle, ui::ToUpper(trimmed.empty() ? std::string(Text(500)) : trimmed), textWidth));
  const float mottoTop = nameTop + ui::LineHeight(nameStyle) - 4 * s;
  const std::string motto = !editForm.motto.empty() || editing ? editForm.motto : std::string(Text(501));
  DrawCentred(mottoStyle, c, mottoTop, kLabel, ui::Ellipsize(mottoStyle, motto, textWidth));
  const int64_t level = editing ? CountAchievements().unlocked_gamerscore / 100 + 1 : 1;
  const std::string levelText = ui::ToUpper(FillNumber(Text(334), level));
  const float badgeWidth = ui::MeasureText(levelStyle, levelText).x + 20 * s;
  const float badgeHeight = ui::LineHeight(levelStyle) + 8 * s;
  const ImVec2 badgeMin(c - badgeWidth / 2, mottoTop + ui::LineHeight(mottoStyle) + 14 * s);
  ui::FillRect(badgeMin, ImVec2(badgeMin.x + badgeWidth, badgeMin.y + badgeHeight), kAccent, 4);
  ui::DrawText(levelStyle, ImVec2(badgeMin.x + 10 * s, badgeMin.y), kOnAccent, levelText, badgeHeight);
  DrawCentred(noteStyle, c, previewMax.y - 28 * s - ui::LineHeight(noteStyle), kMuted, Text(357));

  // Form.
  const ImVec2 formMin(previewMax.x + 24 * s, min.y + 24 * s), formMax(max.x - 40 * s, max.y - 20 * s);
  ui::FillRect(formMin, formMax, kPanel, 14);
  ui::StrokeRect(formMin, formMax, kPanelOutline, 14, 1);
  const float x = formMin.x + 32 * s, F = (formMax.x - formMin.x) - 64 * s;
  float y = formMin.y + 28 * s;
  ui::DrawText(ui::TextStyle{6, 44, 0}, ImVec2(x, y), kText, ui::ToUpper(Text(editing ? 344 : 483)), 44 * s);
  y += 44 * s + 20 * s;
  const float fieldWidth = (F - 20 * s) / 2;
  EditField(x, y, fieldWidth, Text(318), editForm.name, static_cast<int>(kProfileNameLimit), Text(319), "##edit_name");
  EditField(x + fieldWidth + 20 * s, y, fieldWidth, Text(502), editForm.motto, static_cast<int>(kMottoLimit), Text(503),
            "##edit_motto");
  const ui::TextStyle labelStyle{3, 14, 0};
  y += ui::LineHeight(labelStyle) + 8 * s + 48 * s + 24 * s;
  ui::DrawText(labelStyle, ImVec2(x, y), kText, Text(320));
  y += ui::LineHeight(labelStyle) + 12 * s;
  AvatarTiles(ImVec2(x, y), 88, 100, 8, "##edit_avatar%zu", editForm.avatarIndex, photo, photo != nullptr, false);
  y += 88 * s + 24 * s;
  ui::DrawText(labelStyle, ImVec2(x, y), kText, Text(504));
  y += ui::LineHeight(labelStyle) + 12 * s;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (size_t i = 0; i < 6; ++i) {
    const ImVec2 swatchMin(x + i * 56 * s, y), swatchMax(swatchMin.x + 48 * s, y + 48 * s);
    const ImVec2 centre((swatchMin.x + swatchMax.x) / 2, (swatchMin.y + swatchMax.y) / 2);
    char id[32];
    std::snprintf(id, sizeof id, "##edit_color%zu", i);
    const ui::Interaction it = ui::Interact(id, swatchMin, swatchMax, true);
    draw->AddCircleFilled(centre, (24 - 4) * s, kProfileColors[i], 48);
    const bool selected = editForm.colorIndex == static_cast<int32_t>(i);
    if (selected || it.hovered) draw->AddCircle(centre, (24 - 1.5f) * s, selected ? kText : 0x2EFFFFFF, 48, 3 * s);
    if (it.focused) ui::DrawFocusRing(swatchMin, swatchMax, 24);
    if (it.pressed) editForm.colorIndex = static_cast<int32_t>(i);
  }

  // Save, Cancel and Delete.
  const float t = formMax.y - 28 * s - 56 * s;
  const ui::ButtonStyle save = PillButton(0, 'A', ui::TextStyle{6, 20, 0.05f}, 56, 28, 10, 26, 12);
  const std::string saveLabel = ui::ToUpper(Text(editing ? 505 : 483));
  const bool savePressed = ui::Button("##save_profile", ImVec2(x, t), save, saveLabel, !trimmed.empty()).pressed;
  float after = x + ui::ButtonWidth(save, saveLabel) + 14 * s;
  if (trimmed.empty()) {
    const ui::TextStyle hint{0, 14, 0};
    ui::DrawText(hint, ImVec2(after, t), kMuted, Text(506), 56 * s);
    after += ui::MeasureText(hint, Text(506)).x + 14 * s;
  }
  const ui::ButtonStyle cancel = PillButton(1, 0, ui::TextStyle{2, 16, 0}, 56, 22, 10, 24, 10);
  const bool cancelPressed = ui::Button("##cancel_profile", ImVec2(after, t), cancel, Text(235)).pressed;
  bool deletePressed = false, deleteHovered = false;
  const bool onlyProfile = profileStore.profiles.size() < 2;
  if (editing) {
    const ui::ButtonStyle remove = PillButton(2, 0, ui::TextStyle{2, 15, 0}, 44, 18, 8, 24, 10);
    const char* label = Text(editForm.deleteArmed ? 359 : 358);
    const float width = ui::ButtonWidth(remove, label);
    const ImVec2 removeMin(x + F - width, t + 6 * s);
    deleteHovered = ImGui::IsMouseHoveringRect(removeMin, ImVec2(removeMin.x + width, removeMin.y + 44 * s));
    deletePressed = ui::Button("##delete_profile", removeMin, remove, label, !onlyProfile).pressed;
  }
  const ui::TextStyle messageStyle{1, 13, 0};
  const std::string message = editing && onlyProfile && deleteHovered ? std::string(Text(360)) : editForm.message;
  if (!message.empty())
    ui::DrawText(messageStyle, ImVec2(x, t - 12 * s - ui::LineHeight(messageStyle)), 0xFF6B7BF0,
                 ui::Ellipsize(messageStyle, message, F));

  if (cancelPressed) {
    ShowPage(editForm.returnPage, false);
  } else if (savePressed) {
    if (editing)
      SaveEditedProfile();
    else
      CreateProfileFromEdit();
  } else if (deletePressed) {
    DeleteEditedProfile();
  }
}

void App::SaveEditedProfile() {
  launcher::Profile* profile = profileStore.CurrentProfile();
  if (!profile) return;
  profile->name = Utf8Prefix(TrimSpace(editForm.name), kProfileNameLimit);
  profile->motto = Utf8Prefix(TrimSpace(editForm.motto), kMottoLimit);
  profile->color = editForm.colorIndex;
  if (editForm.avatarIndex >= 0) {
    profile->avatar = AvatarIdOf(editForm.avatarIndex);
  } else if (editForm.photo) {
    // The picture is replaced whole through a temporary file; the old one stays on failure.
    profile->avatar = SavePng(profile->folder / "avatar.png", *editForm.photo) ? "photo" : "fox";
    ForgetAvatarPhoto(profile->id);
  } else {
    profile->avatar = AvatarPhoto(*profile) ? "photo" : "fox";
  }
  // profile.toml is written whole under a temporary name and moved over the old one: a crash
  // leaves the old profile or the new one, never a mixture.
  if (!profileStore.WriteProfile(*profile)) {
    editForm.message = FillText(Text(325), "profile.toml");
    return;
  }
  editForm.photo.reset();
  ShowPage(editForm.returnPage, false);
}

void App::CreateProfileFromEdit() {
  const std::string name = TrimSpace(editForm.name);
  launcher::Profile* profile =
      profileStore.CreateProfile(name, AvatarIdOf(editForm.avatarIndex < 0 ? 0 : editForm.avatarIndex), editForm.colorIndex,
                                 kStoreWriter);
  if (!profile) {
    editForm.message = FillText(Text(325), profileStore.root.string());
    return;
  }
  profile->motto = Utf8Prefix(TrimSpace(editForm.motto), kMottoLimit);
  if (editForm.avatarIndex < 0 && editForm.photo && SavePng(profile->folder / "avatar.png", *editForm.photo))
    profile->avatar = "photo";
  profileStore.WriteProfile(*profile);
  shownProfileId = profile->id;
  RecordThisGame();
  CheckInstallationSaves();
  LoadAchievements();
  LoadProfileGames();
  ShowPage(Profiles, false);
}

void App::DeleteEditedProfile() {
  if (!editForm.deleteArmed) {
    editForm.deleteArmed = true;
    return;
  }
  editForm.deleteArmed = false;
  const std::string id = editForm.editingId;
  ForgetAvatarPhoto(id);
  if (!profileStore.DeleteProfile(id, kStoreWriter)) {
    editForm.message = Text(361);
    return;
  }
  LoadAchievements();
  LoadProfileGames();
  ShowPage(Profiles, false);
}

}  // namespace launcher
