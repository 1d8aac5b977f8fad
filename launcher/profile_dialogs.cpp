// The profiles dialog: a modal popup over the whole window that carries the form in which the
// first profile is made, and the question about saves that both the installation and the profile
// hold. The avatar tiles are shared with the profile edit page.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>

#include "app.h"
#include "profile_style.h"
#include "content/pipeline_preparation.h"
#include "image.h"
#include "profile_store/store_text.h"

namespace launcher {

using namespace profile_style;

namespace {

constexpr uint32_t kCardFill = 0xFF2A1A0F;
constexpr uint32_t kCardOutline = 0xFF503A2B;

ImVec2 CentredCorner(float width, float height, float cardWidth, float cardHeight) {
  const ImVec2 origin = ImGui::GetMainViewport()->Pos;
  return ImVec2(std::floor(origin.x + (width - cardWidth) / 2 + 0.5f), std::floor(origin.y + (height - cardHeight) / 2 + 0.5f));
}

}  // namespace

void App::ProfilesDialog(float width, float height) {
  PollPhotoChoice();
  if (profileDialog == ProfileDialog::None) return;
  // No game starts before a profile exists or while the saves question waits.
  if (request == Request::Play) request = Request::None;
  if (!profileDialogOpened) ImGui::OpenPopup("##profiles");
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, 0u);
  if (ImGui::BeginPopupModal("##profiles", nullptr,
                             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::GetWindowDrawList()->AddRectFilled(viewport->Pos, ImVec2(viewport->Pos.x + width, viewport->Pos.y + height),
                                              ui::WithAlpha(0xFF24140A, 0.82f));
    const ProfileDialog shown = profileDialog;
    if (shown == ProfileDialog::SavesConflict)
      SavesConflictDialog(width, height);
    else
      CreateProfileForm(width, height);
    // A form that hands over to the saves question lets the question have a first frame of its own.
    profileDialogOpened = profileDialog == shown;
    if (profileDialog == ProfileDialog::None) {
      profileDialogOpened = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

void App::AvatarTiles(ImVec2 pos, float tile, float step, float inset, const char* idFormat, int32_t& avatarIndex,
                      TextureHandle photo, bool hasPhoto, bool createLook) {
  const float s = ui::Scale();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float half = tile / 2;
  for (size_t i = 0; i < 6; ++i) {
    const ImVec2 min(pos.x + i * step * s, pos.y), max(min.x + tile * s, min.y + tile * s);
    const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
    char id[32];
    std::snprintf(id, sizeof id, idFormat, i);
    const ui::Interaction it = ui::Interact(id, min, max, true);
    const bool selected = (i == 5 && avatarIndex < 0) || (i < 5 && avatarIndex == static_cast<int32_t>(i));
    const uint32_t hoverRing = createLook ? 0xFF503A2B : 0x2EFFFFFF;
    if (selected || it.hovered)
      draw->AddCircle(centre, (half - 1.5f) * s, selected ? kAccent : hoverRing, 64, 3 * s);
    const ImVec2 a(min.x + inset * s, min.y + inset * s), b(max.x - inset * s, max.y - inset * s);
    if (i < 5) {
      ui::DrawSvgShapes(AvatarShapes(kBuiltInAvatarIds[i]), 100, a, b, true);
    } else if (photo) {
      ui::DrawImage(photo, a, b, true);
    } else {
      const ImVec2 in(min.x + s, min.y + s), out(max.x - s, max.y - s);
      if (createLook) {
        draw->AddCircleFilled(centre, (half - 2) * s, 0xFF332014, 64);
        if (!selected) ui::DrawDashedOutline(in, out, 0xFF664C3B, half, 4, 3);
        ui::DrawIcon(32, ImVec2(centre.x - 10 * s, centre.y - 18 * s), 20, kLabel, 2);
      } else {
        draw->AddCircleFilled(centre, (half - 1) * s, 0x0AFFFFFF, 64);
        ui::DrawDashedOutline(in, out, 0x40FFFFFF, half, 4, 3);
        ui::DrawIcon(32, ImVec2(centre.x - 9 * s, centre.y - 18 * s), 18, kLabel, 2);
      }
      const ui::TextStyle label{createLook ? 2 : 3, 11, 0};
      const std::string text = ui::Ellipsize(label, Text(321), (createLook ? tile - 8 : 78) * s);
      ui::DrawText(label, ImVec2(centre.x - ui::MeasureText(label, text).x / 2, centre.y + (createLook ? 5 : 4) * s),
                   kLabel, text);
    }
    if (it.focused) ui::DrawFocusRing(min, max, half);
    if (!it.pressed) continue;
    if (i < 5)
      avatarIndex = static_cast<int32_t>(i);
    else if (hasPhoto && avatarIndex != -1)
      avatarIndex = -1;  // the photo already loaded is chosen again without the chooser
    else
      ChoosePhoto();
  }
}

void App::CreateProfileForm(float width, float height) {
  const float s = ui::Scale();
  const ui::TextStyle titleStyle{6, 30, 0}, introStyle{0, 15, 0}, labelStyle{2, 14, 0}, counterStyle{0, 13, 0},
      errorStyle{1, 13, 0}, buttonStyle{3, 15, 0};
  const float cardWidth = 600 * s, content = 544 * s;
  const float introHeight = ui::DrawWrappedText(introStyle, ImVec2(0, 0), 452 * s, 1.5f, kMuted, Text(317), false);
  const float header = std::max(ui::LineHeight(titleStyle) + 6 * s + introHeight, 72 * s);
  const float labelLine = ui::LineHeight(labelStyle);
  float cardHeight = 28 * s + header + 24 * s + labelLine + 8 * s + 48 * s + 22 * s + labelLine + 10 * s + 76 * s +
                     22 * s + labelLine + 10 * s + 44 * s + 26 * s + 46 * s + 28 * s;
  if (!createError.empty()) cardHeight += ui::LineHeight(errorStyle) + 12 * s;
  const ImVec2 cardMin = CentredCorner(width, height, cardWidth, cardHeight);
  const ImVec2 cardMax(cardMin.x + cardWidth, cardMin.y + cardHeight);
  ui::FillRect(cardMin, cardMax, kCardFill, 16);
  ui::StrokeRect(cardMin, cardMax, kCardOutline, 16, 1);
  const float L = cardMin.x + 28 * s, T = cardMin.y + 28 * s;

  DrawAvatar(ImVec2(L, T), 72, AvatarIdOf(createAvatar), createPhotoTexture, createColor);
  ui::DrawText(titleStyle, ImVec2(L + 92 * s, T), kText, Text(315));
  ui::DrawWrappedText(introStyle, ImVec2(L + 92 * s, T + ui::LineHeight(titleStyle) + 6 * s), 452 * s, 1.5f, kMuted,
                      Text(317));

  float y = T + header + 24 * s;
  ui::DrawText(labelStyle, ImVec2(L, y), kText, Text(318));
  char counter[32];
  std::snprintf(counter, sizeof counter, "%zu/%zu", Utf8Length(createName), kProfileNameLimit);
  const ImVec2 counterSize = ui::MeasureText(counterStyle, counter);
  ui::DrawText(counterStyle, ImVec2(L + content - counterSize.x, y), kDisabled, counter, labelLine);
  y += labelLine + 8 * s;
  if (!profileDialogOpened) ImGui::SetKeyboardFocusHere();
  ui::TextField("##profile_name", ImVec2(L, y), ImVec2(L + content, y + 48 * s), createName,
                static_cast<int>(kProfileNameLimit), Text(319));

  y += 48 * s + 22 * s;
  ui::DrawText(labelStyle, ImVec2(L, y), kText, Text(320));
  const float tilesTop = y + labelLine + 10 * s;
  AvatarTiles(ImVec2(L, tilesTop), 76, 86, 6, "##avatar%zu", createAvatar, createPhotoTexture, createPhoto.has_value(),
              true);

  y = tilesTop + 76 * s + 22 * s;
  ui::DrawText(labelStyle, ImVec2(L, y), kText, Text(323));
  const float swatchesTop = y + labelLine + 10 * s;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (size_t i = 0; i < 6; ++i) {
    const ImVec2 min(L + i * 54 * s, swatchesTop), max(min.x + 44 * s, min.y + 44 * s);
    const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
    char id[32];
    std::snprintf(id, sizeof id, "##color%zu", i);
    const ui::Interaction it = ui::Interact(id, min, max, true);
    draw->AddCircleFilled(centre, (22 - 5) * s, kProfileColors[i], 48);
    const bool selected = createColor == static_cast<int32_t>(i);
    if (selected || it.hovered) draw->AddCircle(centre, (22 - 1.5f) * s, selected ? kText : 0xFF503A2B, 48, 3 * s);
    if (it.focused) ui::DrawFocusRing(min, max, 22);
    if (it.pressed) createColor = static_cast<int32_t>(i);
  }

  y = swatchesTop + 44 * s + 26 * s;
  if (!createError.empty()) {
    ui::DrawText(errorStyle, ImVec2(L, y - 14 * s), kError, ui::Ellipsize(errorStyle, createError, content));
    y += ui::LineHeight(errorStyle) + 12 * s;
  }
  const std::string trimmed = TrimSpace(createName);
  ui::IconButtonStyle create;
  create.kind = trimmed.empty() ? 4 : 0;
  create.label = buttonStyle;
  create.height = 46;
  create.padding = 24;
  create.rounding = 8;
  const float buttonWidth = ui::IconButtonWidth(create, Text(324));
  if (!ui::IconButton("##create_profile", ImVec2(cardMax.x - 28 * s - buttonWidth, y), create, Text(324),
                      !trimmed.empty()))
    return;

  launcher::Profile* profile = profileStore.CreateProfile(trimmed, AvatarIdOf(createAvatar), createColor, kStoreWriter);
  if (!profile) {
    createError = Utf8BytePrefix(FillText(Text(325), profileStore.root.string()), 255);
    return;
  }
  if (profile->avatar == "photo" && createPhoto && !SavePng(profile->folder / "avatar.png", *createPhoto)) {
    profile->avatar = "fox";
    profileStore.WriteProfile(*profile);
  }
  profileDialog = ProfileDialog::None;
  SetPhoto(std::nullopt);
  RecordThisGame();
  CheckInstallationSaves();
  LoadAchievements();
  LoadProfileGames();
}

// --- The saves question -------------------------------------------------------------------------

void App::CheckInstallationSaves() {
  const launcher::Profile* profile = profileStore.CurrentProfile();
  if (!profile || profileStore.read_only) return;
  const std::filesystem::path folder = UserDataFolder(exeFolder);
  if (InstallationMigrated(folder, profileStore)) return;
  installationData = ScanInstallationData(folder);
  if (installationData.Empty()) return;
  if (ProfileHasSaves(*profile, installationData)) {
    profileDialog = ProfileDialog::SavesConflict;
    profileDialogOpened = false;
    return;
  }
  MigrateSaves(0);
}

void App::MigrateSaves(int32_t keepProfile) {
  const launcher::Profile* profile = profileStore.CurrentProfile();
  if (!profile) return;
  // The note keeps the line ends that the desktop's editors of every system show.
  std::string note;
  for (const char c : FillText(Text(333), profile->folder.string())) {
    if (c == '\n' && (note.empty() || note.back() != '\r')) note += '\r';
    note += c;
  }
  note = Utf8BytePrefix(note, 1023);
  const MigrationResult result =
      MigrateToProfile(UserDataFolder(exeFolder), installationData, *profile, keepProfile, profileStore, note);
  homeNotice = Utf8BytePrefix(result.ok ? FillText(Text(330), "Veskara") : FillText(Text(331), result.error), 511);
  homeNoticeError = !result.ok;
  LoadAchievements();
  LoadProfileGames();
}

void App::SavesConflictDialog(float width, float height) {
  const float s = ui::Scale();
  const ui::TextStyle titleStyle{6, 28, 0}, bodyStyle{0, 15, 0};
  const float cardWidth = 560 * s, content = 504 * s;
  const std::string title = Utf8BytePrefix(FillText(Text(326), "Veskara"), 255);
  const float titleHeight = ui::DrawWrappedText(titleStyle, ImVec2(0, 0), content, 1.15f, kText, title, false);
  const float bodyHeight = ui::DrawWrappedText(bodyStyle, ImVec2(0, 0), content, 1.5f, kMuted, Text(327), false);
  const float cardHeight = 28 * s + titleHeight + 12 * s + bodyHeight + 28 * s + 46 * s + 28 * s;
  const ImVec2 cardMin = CentredCorner(width, height, cardWidth, cardHeight);
  const ImVec2 cardMax(cardMin.x + cardWidth, cardMin.y + cardHeight);
  ui::FillRect(cardMin, cardMax, kCardFill, 16);
  ui::StrokeRect(cardMin, cardMax, kCardOutline, 16, 1);
  const float x = cardMin.x + 28 * s, top = cardMin.y + 28 * s;
  ui::DrawWrappedText(titleStyle, ImVec2(x, top), content, 1.15f, kText, title);
  ui::DrawWrappedText(bodyStyle, ImVec2(x, top + titleHeight + 12 * s), content, 1.5f, kMuted, Text(327));
  const float buttonsTop = top + titleHeight + 12 * s + bodyHeight + 28 * s;

  ui::IconButtonStyle keepProfile;
  keepProfile.kind = 0;
  keepProfile.label = ui::TextStyle{3, 15, 0};
  keepProfile.height = 46;
  keepProfile.padding = 18;
  keepProfile.rounding = 8;
  ui::IconButtonStyle keepInstallation = keepProfile;
  keepInstallation.kind = 1;
  keepInstallation.label = ui::TextStyle{2, 14, 0};
  const float profileWidth = ui::IconButtonWidth(keepProfile, Text(329));
  const float installationWidth = ui::IconButtonWidth(keepInstallation, Text(328));
  const float profileLeft = cardMax.x - 28 * s - profileWidth;
  ImGuiID profileId = 0;
  const bool keepTheProfiles =
      ui::IconButton("##keep_profile", ImVec2(profileLeft, buttonsTop), keepProfile, Text(329), true, 0, &profileId);
  const bool keepTheInstallations = ui::IconButton(
      "##keep_installation", ImVec2(profileLeft - 10 * s - installationWidth, buttonsTop), keepInstallation, Text(328));
  if (!profileDialogOpened) ui::RequestFocus(profileId, true);
  if (keepTheProfiles) {
    profileDialog = ProfileDialog::None;
    MigrateSaves(1);
  } else if (keepTheInstallations) {
    profileDialog = ProfileDialog::None;
    MigrateSaves(0);
  }
}

}  // namespace launcher
