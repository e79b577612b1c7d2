#pragma once

#include <string>
#include <vector>

#include "HtmlTree.h"

// A page flattened for drawing: lines of runs, each run one style.
struct LayoutRun {
  enum class Style { Text, Link, Button, Input };
  Style style = Style::Text;
  std::wstring text;
  HtmlNodePtr node;  // the link, button or input a click on the run reaches
};

struct LayoutLine {
  bool heading = false;
  std::vector<LayoutRun> runs;
};

// The visible lines of `body`: block elements and <br> start lines, white
// space collapses, buttons read "[label]" and inputs "[value]".
std::vector<LayoutLine> LayOutPage(const HtmlNodePtr& body);
