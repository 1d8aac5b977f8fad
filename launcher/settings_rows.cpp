// The rows of the settings page's three categories: video, graphics and game.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "option_values.h"
#include "settings_row.h"

namespace launcher {

namespace {

int32_t Clamped(int32_t index, size_t count) {
  return count == 0 ? 0 : std::clamp<int32_t>(index, 0, static_cast<int32_t>(count) - 1);
}

std::string SizeText(Size size) {
  return std::to_string(size.width) + " \xC3\x97 " + std::to_string(size.height);
}

std::string Format(const char* format, const std::string& value, size_t limit) {
  std::vector<char> buffer(limit + 1);
  std::snprintf(buffer.data(), buffer.size(), format, value.c_str());
  return buffer.data();
}

SettingsRow OnOffRow(const char* key, const char* label, const char* description, const char* detail, const char* on,
                     const char* off, bool& value) {
  SettingsRow row;
  row.key = key;
  row.label = label;
  row.description = description;
  row.detail = detail;
  row.choices = {on, off};
  row.index = value ? 0 : 1;
  row.setter = [&value](int32_t i) { value = i == 0; };
  return row;
}

}  // namespace

std::string SettingsRow::ValueText() const {
  if (fixed) return fixedText;
  return choices.empty() ? std::string() : choices[Clamped(index, choices.size())];
}

std::string SettingsRow::NoteText() const {
  if (fixed || notes.empty() || choices.empty()) return {};
  const int32_t i = Clamped(index, choices.size());
  return i < static_cast<int32_t>(notes.size()) ? notes[i] : std::string();
}

bool SettingsRow::NoteEmphasised() const {
  if (noteEmphasis.empty()) return false;
  return noteEmphasis[Clamped(index, noteEmphasis.size())];
}

std::string SettingsRow::DescriptionText() const {
  if (choiceDescriptions.empty()) return description;
  return choiceDescriptions[Clamped(index, choiceDescriptions.size())];
}

std::string App::RenderScaleText(int32_t x, int32_t y) const {
  std::string text = SizeText(Size{1280 * x, 720 * y}) + " ";
  if (x == 1 && y == 1) return text + Text(45);
  return text + "(" + std::to_string(x) + "\xC3\x97)";
}

std::vector<SettingsRow> App::BuildSettingsRows(int32_t p) {
  std::vector<SettingsRow> rows;
  Options& o = options;
  const Size screen = o.GameScreenSize();
  const char* const* gameTexts = game::Texts(language);

  auto addToggleRows = [&](int group, const char* heading) {
    bool first = true;
    for (int i = 0; i < kToggleCount; ++i) {
      if ((i < 6 ? 1 : 0) != group) continue;
      SettingsRow row;
      row.key = kToggles[i].key;
      row.label = gameTexts[2 + 2 * i] ? gameTexts[2 + 2 * i] : "";
      row.description = gameTexts[3 + 2 * i] ? gameTexts[3 + 2 * i] : "";
      row.detail = gameTexts[16 + i] ? gameTexts[16 + i] : row.description;
      row.choices = {Text(391), Text(60)};
      row.index = o.toggles[i] ? 0 : 1;
      row.setter = [&o, i](int32_t index) { o.toggles[i] = index == 0; };
      if (first && heading) row.heading = heading;
      first = false;
      rows.push_back(std::move(row));
    }
  };

  if (p == SettingsVideo) {
    const double screenAspect = EffectiveAspect(screen, 0);
    const double aspect = EffectiveAspect(screen, o.aspect);
    {
      SettingsRow row;
      row.key = "monitor";
      row.label = Text(23);
      row.description = row.detail = Text(24);
      for (size_t i = 0; i < o.monitors.size(); ++i) {
        const Monitor& m = o.monitors[i];
        row.choices.push_back(std::to_string(i + 1) + ": " + (m.name.empty() ? Text(23) : m.name) + " \xE2\x80\x94 " +
                              SizeText(Size{m.width, m.height}));
      }
      row.index = std::clamp<int32_t>(o.monitor, 1, std::max<int32_t>(1, static_cast<int32_t>(o.monitors.size()))) - 1;
      row.setter = [&o](int32_t i) {
        o.monitor = i + 1;
        o.MonitorChanged();
      };
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row;
      row.key = "display";
      row.label = Text(25);
      row.description = row.detail = Text(26);
      row.choices = {Text(27), Text(28), Text(29)};
      row.index = o.display_mode;
      row.setter = [&o](int32_t i) { o.display_mode = i; };
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row;
      row.key = "resolution";
      row.label = Text(30);
      for (const Size& s : o.resolutions) row.choices.push_back(SizeText(s));
      row.index = 0;
      for (size_t i = 0; i < o.resolutions.size(); ++i)
        if (o.resolutions[i] == Size{o.window_width, o.window_height}) row.index = static_cast<int32_t>(i);
      row.setter = [&o](int32_t i) {
        if (i >= 0 && i < static_cast<int32_t>(o.resolutions.size())) {
          o.window_width = o.resolutions[i].width;
          o.window_height = o.resolutions[i].height;
        }
      };
      if (o.display_mode == 2) {
        row.description = row.detail = Text(32);
      } else {
        const Monitor m = o.SelectedMonitor();
        row.fixed = true;
        row.fixedText = Format(Text(392), SizeText(Size{m.width, m.height}), 95);
        row.description = Text(393);
        row.detail = Text(31);
      }
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row;
      row.key = "format";
      row.label = Text(33);
      row.detail = Text(34);
      if (!o.brevane) {
        row.fixed = true;
        row.fixedText = "16:9";
        row.description = Text(36);
      } else {
        std::vector<double> ratios;
        for (double candidate : {screenAspect, kSixteenByNine, 2.3889, 3.5556, o.aspect}) {
          if (!(candidate > 0)) continue;
          if (std::none_of(ratios.begin(), ratios.end(), [&](double r) { return SameRatio(r, candidate); }))
            ratios.push_back(candidate);
        }
        std::sort(ratios.begin(), ratios.end());
        std::vector<double> values;
        for (size_t i = 0; i < ratios.size(); ++i) {
          row.choices.push_back(AspectText(ratios[i]));
          const bool own = SameRatio(ratios[i], screenAspect);
          row.choiceDescriptions.push_back(own ? Text(37) : ratios[i] > screenAspect ? Text(39) : Text(38));
          row.notes.push_back(own ? Text(40) : "");
          row.noteEmphasis.push_back(true);
          values.push_back(own ? 0.0 : ratios[i]);
          if (SameRatio(ratios[i], aspect)) row.index = static_cast<int32_t>(i);
        }
        row.setter = [&o, values](int32_t i) { o.aspect = values[Clamped(i, values.size())]; };
      }
      rows.push_back(std::move(row));
    }
    if (o.brevane) {
      SettingsRow row;
      row.key = "scaling";
      row.label = Text(83);
      row.description = Text(84);
      row.detail = Text(85);
      std::vector<int32_t> values = {0, 1, 2};
      row.choices = {Text(86), "AMD FSR 1", "NVIDIA NIS"};
      row.choiceDescriptions = {Text(87), Text(88), Text(89)};
      if (o.scaling == 3) {
        values.push_back(3);
        row.choices.push_back("AMD FSR 3.1");
        row.choiceDescriptions.push_back(Text(90));
      }
      if (o.scaling == 4) {
        values.push_back(4);
        row.choices.push_back("NVIDIA DLSS");
        row.choiceDescriptions.push_back(Text(91));
      }
      row.index = static_cast<int32_t>(std::find(values.begin(), values.end(), o.scaling) - values.begin());
      row.setter = [&o, values, screen, aspect](int32_t i) {
        const int32_t old = o.scaling, now = values[Clamped(i, values.size())];
        o.scaling = now;
        const bool wasSharpening = old == 1 || old == 2, isSharpening = now == 1 || now == 2;
        if (!isSharpening && wasSharpening && o.sharpness == 2) o.sharpness = 0;
        if (isSharpening && !wasSharpening && o.sharpness == 0) o.sharpness = 2;
        const bool temporal = now == 3 || now == 4, wasTemporal = old == 3 || old == 4;
        o.upscaling_quality = ValidQuality(now, temporal && !wasTemporal ? 0 : o.upscaling_quality, screen, aspect);
      };
      rows.push_back(std::move(row));
    }
    if (o.brevane && o.scaling != 0) {
      o.upscaling_quality = ValidQuality(o.scaling, o.upscaling_quality, screen, aspect);
      SettingsRow row;
      row.key = "quality";
      row.label = Text(92);
      row.detail = Text(93);
      const std::vector<int32_t> steps = QualityChoices(o.scaling, screen, aspect);
      const bool temporal = o.scaling == 3 || o.scaling == 4;
      for (int32_t step : steps) {
        std::string label = Text(94 + std::clamp(step, 0, 5));
        if (temporal && step == 0) label += o.scaling == 4 ? " \xC2\xB7 DLAA" : " \xC2\xB7 Native AA";
        row.choices.push_back(label);
        if (!temporal)
          row.choiceDescriptions.push_back(Format(Text(100), SizeText(InternalSize(screen, aspect, QualityLines(screen, aspect, step))), 127));
        else if (step == 0)
          row.choiceDescriptions.push_back(Text(101));
        else
          row.choiceDescriptions.push_back(Format(Text(100), SizeText(QualityRenderSize(o.scaling, screen, aspect, step)), 127));
        row.notes.push_back(temporal && step != 0 ? Text(57) : "");
        row.noteEmphasis.push_back(false);
      }
      row.index = static_cast<int32_t>(std::find(steps.begin(), steps.end(), o.upscaling_quality) - steps.begin());
      row.setter = [&o, steps](int32_t i) { o.upscaling_quality = steps[Clamped(i, steps.size())]; };
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row;
      row.key = "internal";
      row.label = Text(41);
      if (o.brevane) {
        row.description = row.detail = Text(42);
      } else {
        char text[128];
        std::snprintf(text, sizeof text, Text(43), 1280, 720);
        row.description = row.detail = text;
      }
      if (o.brevane && o.scaling == 0) {
        const std::vector<int32_t> lines = InternalLineChoices(screen, aspect, o.internal_height);
        if (std::find(lines.begin(), lines.end(), o.internal_height) == lines.end()) o.internal_height = 0;
        for (int32_t l : lines) {
          const Size size = InternalSize(screen, aspect, l);
          if (l == 0)
            row.choices.push_back(std::string(Text(44)) + " (" + SizeText(size) + ")");
          else
            row.choices.push_back(SizeText(size) + (size == Size{1280, 720} ? std::string(" ") + Text(45) : ""));
        }
        row.index = static_cast<int32_t>(std::find(lines.begin(), lines.end(), o.internal_height) - lines.begin());
        row.setter = [&o, lines](int32_t i) { o.internal_height = lines[Clamped(i, lines.size())]; };
      } else if (o.brevane && (o.scaling == 1 || o.scaling == 2)) {
        row.fixed = true;
        row.fixedText = SizeText(InternalSize(screen, aspect, QualityLines(screen, aspect, o.upscaling_quality)));
        row.description = Text(102);
      } else if (o.brevane) {
        row.fixed = true;
        row.fixedText = SizeText(QualityRenderSize(o.scaling, screen, aspect, o.upscaling_quality));
        row.description = Text(103);
        row.detail = Text(104);
      } else {
        const Size automatic = AutoRenderScale(screen);
        row.choices = {std::string(Text(44)) + " (" + RenderScaleText(automatic.width, automatic.height) + ")",
                       RenderScaleText(1, 1), RenderScaleText(2, 2), RenderScaleText(3, 3)};
        row.index = o.render_scale;
        row.setter = [&o](int32_t i) { o.render_scale = std::clamp(i, 0, 3); };
      }
      rows.push_back(std::move(row));
    }
    if (o.brevane) {
      SettingsRow row;
      row.key = "sharpness";
      row.label = Text(106);
      row.description = Text(107);
      row.detail = Text(108);
      row.choices = {Text(109), Text(110), Text(111), Text(112)};
      row.index = std::clamp(o.sharpness, 0, 3);
      row.setter = [&o](int32_t i) { o.sharpness = i; };
      rows.push_back(std::move(row));
    }
  } else if (p == SettingsGraphics) {
    {
      SettingsRow row;
      row.key = "renderer";
      row.label = Text(396);
      row.choices = {"Brevane", "Xenos"};
      row.choiceDescriptions = {Text(397), Text(398)};
      row.notes = {Text(47), ""};
      row.noteEmphasis = {true, false};
      row.detail = std::string(o.vulkan_available ? Text(48) : Text(49)) + " " + Text(50);
      row.index = o.brevane ? 0 : 1;
      row.setter = [&o](int32_t i) { o.brevane = i == 0; };
      if (!o.vulkan_available) {
        row.fixed = true;
        row.fixedText = "Xenos";
      }
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row;
      row.key = "fps";
      row.label = Text(51);
      row.description = row.detail = Text(52);
      const auto choices = FrameRateChoices(o.SelectedMonitor(), o.any_frame_rate);
      for (const auto& [value, fps] : choices) {
        row.choices.push_back(std::to_string(fps) + " FPS");
        row.notes.push_back(fps > 60 ? Text(57) : "");
        row.noteEmphasis.push_back(false);
      }
      row.index = 0;
      for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].first == o.frame_rate) row.index = static_cast<int32_t>(i);
      row.setter = [&o, choices](int32_t i) { o.frame_rate = choices[Clamped(i, choices.size())].first; };
      rows.push_back(std::move(row));
    }
    rows.push_back(OnOffRow("vsync", Text(68), Text(69), Text(70), Text(61), Text(60), o.vsync));
    if (o.brevane) {
      SettingsRow row;
      row.key = "aa";
      row.label = Text(53);
      row.description = row.detail = Text(74);
      row.choices = {"SMAA", "FXAA", Text(56)};
      row.index = std::clamp(o.antialiasing, 0, 2);
      row.setter = [&o](int32_t i) { o.antialiasing = i; };
      if (o.scaling == 3 || o.scaling == 4) {
        row.fixed = true;
        row.fixedText = o.scaling == 3 ? "AMD FSR 3.1" : "NVIDIA DLSS";
        row.description = Text(105);
      }
      rows.push_back(std::move(row));
    } else {
      SettingsRow row;
      row.key = "msaa";
      row.label = Text(53);
      row.description = row.detail = Text(55);
      row.choices = {"2\xC3\x97 MSAA", Text(56)};
      row.index = o.no_msaa ? 1 : 0;
      row.setter = [&o](int32_t i) { o.no_msaa = i == 1; };
      rows.push_back(std::move(row));
    }
    {
      static constexpr int32_t kValues[5] = {0, 2, 3, 4, 5};
      SettingsRow row;
      row.key = "anisotropic";
      row.label = Text(58);
      row.description = row.detail = Text(59);
      row.choices = {Text(60), "2\xC3\x97", "4\xC3\x97", "8\xC3\x97", "16\xC3\x97"};
      row.index = static_cast<int32_t>(std::find(std::begin(kValues), std::end(kValues), o.anisotropic) - kValues);
      row.setter = [&o](int32_t i) { o.anisotropic = kValues[Clamped(i, 5)]; };
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row;
      row.key = "shadows";
      row.label = Text(62);
      row.choices = {"Original", Text(65), Text(66)};
      if (o.brevane) {
        row.description = row.detail = Text(63);
        row.index = o.shadow_scale;
        row.setter = [&o](int32_t i) { o.shadow_scale = i; };
      } else {
        row.description = row.detail = Text(64);
        row.fixed = true;
        row.fixedText = "Original";
        row.index = 0;
      }
      rows.push_back(std::move(row));
    }
    if (!o.brevane) {
      SettingsRow row;
      row.key = "api";
      row.label = Text(46);
      row.description = row.detail = Text(67);
      row.choices = {"DirectX 12"};
      if (o.vulkan_available) row.choices.push_back("Vulkan");
      row.index = o.vulkan ? 1 : 0;
      row.setter = [&o](int32_t i) { o.vulkan = i == 1 && o.vulkan_available; };
      rows.push_back(std::move(row));
    }
    addToggleRows(1, Text(394));
  } else if (p == SettingsGame) {
    {
      SettingsRow row;
      row.key = "launcher_language";
      row.label = Text(75);
      row.description = Text(76);
      row.detail = Text(77);
      row.choices.push_back(Format(Text(78), LanguageName(WindowsUiLanguage()), 95));
      for (const LanguageRecord& l : kLanguages) row.choices.push_back(l.nativeName);
      row.index = 0;
      for (size_t i = 0; i < std::size(kLanguages); ++i)
        if (kLanguages[i].code == o.launcher_language) row.index = static_cast<int32_t>(i) + 1;
      row.setter = [&o](int32_t i) { o.launcher_language = i <= 0 ? 0 : kLanguages[Clamped(i - 1, 5)].code; };
      rows.push_back(std::move(row));
    }
    {
      SettingsRow row = OnOffRow("debug_hotkeys", Text(79), Text(80), Text(81), Text(61), Text(60), o.debug_hotkeys);
      if (o.debug_hotkeys) {
        const std::string keys = BoundDebugKeys();
        if (!keys.empty()) row.description = Format(Text(82), keys, 319);
      }
      rows.push_back(std::move(row));
    }
    addToggleRows(0, nullptr);
  }
  return rows;
}

}  // namespace launcher
