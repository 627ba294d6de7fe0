/*
 * Derives the titles a pin's context menu should show from plain facts about the pin and compares
 * them one for one with the titles actually found, so order, count and separators matter as much
 * as wording.
 */
#include "selftest/self_test_pin_menu.h"

#include <algorithm>
#include <string_view>

namespace vex::selftest {

std::vector<std::string> expectedPinMenuTitles(const PinMenuFacts& facts) {
  std::vector<std::string> titles;
  switch (facts.contentKind) {
    case 2:
      titles.emplace_back(facts.hasSelectedText ? "复制所选文本" : "复制文本");
      break;
    case 1:
      titles.emplace_back("复制颜色");
      break;
    case 3:
      titles.emplace_back("复制文件");
      break;
    default:
      titles.emplace_back("复制图片");
      break;
  }
  if (facts.editableStaticImage) titles.emplace_back("再次编辑");
  if (facts.contentKind == 1) titles.emplace_back("复制颜色值");
  if (facts.contentKind == 3) {
    titles.emplace_back("复制完整路径");
    // A count of 0 adds neither branch and leaves the path item alone; one file gets the opening
    // items, two or more get the single folder item in their place.
    if (facts.fileCount == 1) {
      titles.emplace_back("打开");
      titles.emplace_back("在文件夹中显示");
      if (!facts.singleFileIsFolder && facts.menuHasOpenWith) titles.emplace_back("打开方式...");
    } else if (facts.fileCount > 1) {
      titles.emplace_back("打开全部所在目录");
    }
  }
  for (const char* tail : {"文字识别", "保存图片...", "-", "顺时针旋转 90°", "逆时针旋转 90°", "水平镜像", "移至其他贴图组",
                           "对齐与均分", "-", "隐藏贴图", "隐藏贴图组", "显示贴图组", "-", "销毁"})
    titles.emplace_back(tail);
  return titles;
}

bool pinMenuTitlesPass(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  constexpr std::string_view kForbidden[] = {"Markdown", "HEX", "渲染"};
  // Judged on the actual titles apart from the equality, so a banned fragment fails even if the
  // expected list holds it too. The search is case-sensitive.
  const bool clean = std::none_of(actual.begin(), actual.end(), [&](const std::string& title) {
    return std::any_of(std::begin(kForbidden), std::end(kForbidden),
                       [&](std::string_view fragment) { return title.find(fragment) != std::string::npos; });
  });
  return clean && actual == expected;
}

}  // namespace vex::selftest
