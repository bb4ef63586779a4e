/*
 * Defines named colours as compile-time QColor constants built from 32-bit ARGB literals through
 * argb(). As inline constexpr variables, each name is one object shared by every translation unit
 * and usable in constant expressions. Several names repeat another name's literal instead of
 * referring to it: each plain hue has the same value as its shade 500, and each nameAccent has the
 * same value as its Accent200. A change to one of these constants therefore has to be made to its
 * twin as well.
 */
#pragma once

#include <QColor>
#include <QRgb>

// The Material palette that the screens name, defined once. Each hue has its primary colour
// (shade 500) under the plain name and its shades as name + shade (red800); the accent hues
// have the accent (shade A200) as nameAccent and its shades as nameAccent + shade
// (greenAccent700 is A700). Black and white come with the usual opacities (black87 is black
// at 87 %).
namespace fw::colors {

// QRgb keeps alpha in the top byte, followed by red, green and blue. qAlpha and the other helpers
// each extract one byte (0 to 255), and this function reorders them into QColor's (r, g, b, a)
// argument order. Example: argb(0x8A000000) gives r = g = b = 0 and alpha 0x8A = 138, and 138/255
// ≈ 0.54, which is black54.
constexpr QColor argb(QRgb value) { return QColor(qRed(value), qGreen(value), qBlue(value), qAlpha(value)); }

// Alpha 0 makes it fully transparent. Its RGB channels still read as 0, which matters only to code
// that inspects the channels.
inline constexpr QColor transparent = argb(0x00000000);
inline constexpr QColor black = argb(0xFF000000);
// The suffix is alpha/255 rounded to a whole percent: 0xDD = 221 and 221/255 ≈ 0.867, so 87.
// Likewise black12 uses 0x1F = 31, and 31/255 ≈ 0.122.
inline constexpr QColor black87 = argb(0xDD000000);
inline constexpr QColor black54 = argb(0x8A000000);
inline constexpr QColor black45 = argb(0x73000000);
inline constexpr QColor black38 = argb(0x61000000);
inline constexpr QColor black26 = argb(0x42000000);
inline constexpr QColor black12 = argb(0x1F000000);
// The white opacities follow the same rounding: white70 uses 0xB3 = 179, and 179/255 ≈ 0.702.
// white10 uses 0x1A = 26, and 26/255 ≈ 0.102.
inline constexpr QColor white = argb(0xFFFFFFFF);
inline constexpr QColor white70 = argb(0xB3FFFFFF);
inline constexpr QColor white60 = argb(0x99FFFFFF);
inline constexpr QColor white54 = argb(0x8AFFFFFF);
inline constexpr QColor white38 = argb(0x62FFFFFF);
inline constexpr QColor white30 = argb(0x4DFFFFFF);
inline constexpr QColor white24 = argb(0x3DFFFFFF);
inline constexpr QColor white12 = argb(0x1FFFFFFF);
inline constexpr QColor white10 = argb(0x1AFFFFFF);

// Each full hue has sixteen constants: the plain name, shades 50 and 100 to 900, the plain accent,
// and accents 100, 200, 400 and 700. Every value has alpha 0xFF, so it is fully opaque; red700,
// for instance, unpacks to r 211, g 47, b 47.
inline constexpr QColor red = argb(0xFFF44336);
inline constexpr QColor red50 = argb(0xFFFFEBEE);
inline constexpr QColor red100 = argb(0xFFFFCDD2);
inline constexpr QColor red200 = argb(0xFFEF9A9A);
inline constexpr QColor red300 = argb(0xFFE57373);
inline constexpr QColor red400 = argb(0xFFEF5350);
inline constexpr QColor red500 = argb(0xFFF44336);
inline constexpr QColor red600 = argb(0xFFE53935);
inline constexpr QColor red700 = argb(0xFFD32F2F);
inline constexpr QColor red800 = argb(0xFFC62828);
inline constexpr QColor red900 = argb(0xFFB71C1C);
// redAccent and redAccent200 hold the same literal.
inline constexpr QColor redAccent = argb(0xFFFF5252);
inline constexpr QColor redAccent100 = argb(0xFFFF8A80);
inline constexpr QColor redAccent200 = argb(0xFFFF5252);
inline constexpr QColor redAccent400 = argb(0xFFFF1744);
inline constexpr QColor redAccent700 = argb(0xFFD50000);

// The pink group follows the red layout. pink matches pink500, and pinkAccent matches
// pinkAccent200.
inline constexpr QColor pink = argb(0xFFE91E63);
inline constexpr QColor pink50 = argb(0xFFFCE4EC);
inline constexpr QColor pink100 = argb(0xFFF8BBD0);
inline constexpr QColor pink200 = argb(0xFFF48FB1);
inline constexpr QColor pink300 = argb(0xFFF06292);
inline constexpr QColor pink400 = argb(0xFFEC407A);
inline constexpr QColor pink500 = argb(0xFFE91E63);
inline constexpr QColor pink600 = argb(0xFFD81B60);
inline constexpr QColor pink700 = argb(0xFFC2185B);
inline constexpr QColor pink800 = argb(0xFFAD1457);
inline constexpr QColor pink900 = argb(0xFF880E4F);
inline constexpr QColor pinkAccent = argb(0xFFFF4081);
inline constexpr QColor pinkAccent100 = argb(0xFFFF80AB);
inline constexpr QColor pinkAccent200 = argb(0xFFFF4081);
inline constexpr QColor pinkAccent400 = argb(0xFFF50057);
inline constexpr QColor pinkAccent700 = argb(0xFFC51162);

// purple matches purple500, and purpleAccent matches purpleAccent200.
inline constexpr QColor purple = argb(0xFF9C27B0);
inline constexpr QColor purple50 = argb(0xFFF3E5F5);
inline constexpr QColor purple100 = argb(0xFFE1BEE7);
inline constexpr QColor purple200 = argb(0xFFCE93D8);
inline constexpr QColor purple300 = argb(0xFFBA68C8);
inline constexpr QColor purple400 = argb(0xFFAB47BC);
inline constexpr QColor purple500 = argb(0xFF9C27B0);
inline constexpr QColor purple600 = argb(0xFF8E24AA);
inline constexpr QColor purple700 = argb(0xFF7B1FA2);
inline constexpr QColor purple800 = argb(0xFF6A1B9A);
inline constexpr QColor purple900 = argb(0xFF4A148C);
inline constexpr QColor purpleAccent = argb(0xFFE040FB);
inline constexpr QColor purpleAccent100 = argb(0xFFEA80FC);
inline constexpr QColor purpleAccent200 = argb(0xFFE040FB);
inline constexpr QColor purpleAccent400 = argb(0xFFD500F9);
inline constexpr QColor purpleAccent700 = argb(0xFFAA00FF);

// deepPurple matches deepPurple500, and deepPurpleAccent matches deepPurpleAccent200.
inline constexpr QColor deepPurple = argb(0xFF673AB7);
inline constexpr QColor deepPurple50 = argb(0xFFEDE7F6);
inline constexpr QColor deepPurple100 = argb(0xFFD1C4E9);
inline constexpr QColor deepPurple200 = argb(0xFFB39DDB);
inline constexpr QColor deepPurple300 = argb(0xFF9575CD);
inline constexpr QColor deepPurple400 = argb(0xFF7E57C2);
inline constexpr QColor deepPurple500 = argb(0xFF673AB7);
inline constexpr QColor deepPurple600 = argb(0xFF5E35B1);
inline constexpr QColor deepPurple700 = argb(0xFF512DA8);
inline constexpr QColor deepPurple800 = argb(0xFF4527A0);
inline constexpr QColor deepPurple900 = argb(0xFF311B92);
inline constexpr QColor deepPurpleAccent = argb(0xFF7C4DFF);
inline constexpr QColor deepPurpleAccent100 = argb(0xFFB388FF);
inline constexpr QColor deepPurpleAccent200 = argb(0xFF7C4DFF);
inline constexpr QColor deepPurpleAccent400 = argb(0xFF651FFF);
inline constexpr QColor deepPurpleAccent700 = argb(0xFF6200EA);

// indigo matches indigo500, and indigoAccent matches indigoAccent200.
inline constexpr QColor indigo = argb(0xFF3F51B5);
inline constexpr QColor indigo50 = argb(0xFFE8EAF6);
inline constexpr QColor indigo100 = argb(0xFFC5CAE9);
inline constexpr QColor indigo200 = argb(0xFF9FA8DA);
inline constexpr QColor indigo300 = argb(0xFF7986CB);
inline constexpr QColor indigo400 = argb(0xFF5C6BC0);
inline constexpr QColor indigo500 = argb(0xFF3F51B5);
inline constexpr QColor indigo600 = argb(0xFF3949AB);
inline constexpr QColor indigo700 = argb(0xFF303F9F);
inline constexpr QColor indigo800 = argb(0xFF283593);
inline constexpr QColor indigo900 = argb(0xFF1A237E);
inline constexpr QColor indigoAccent = argb(0xFF536DFE);
inline constexpr QColor indigoAccent100 = argb(0xFF8C9EFF);
inline constexpr QColor indigoAccent200 = argb(0xFF536DFE);
inline constexpr QColor indigoAccent400 = argb(0xFF3D5AFE);
inline constexpr QColor indigoAccent700 = argb(0xFF304FFE);

// blue matches blue500, and blueAccent matches blueAccent200.
inline constexpr QColor blue = argb(0xFF2196F3);
inline constexpr QColor blue50 = argb(0xFFE3F2FD);
inline constexpr QColor blue100 = argb(0xFFBBDEFB);
inline constexpr QColor blue200 = argb(0xFF90CAF9);
inline constexpr QColor blue300 = argb(0xFF64B5F6);
inline constexpr QColor blue400 = argb(0xFF42A5F5);
inline constexpr QColor blue500 = argb(0xFF2196F3);
inline constexpr QColor blue600 = argb(0xFF1E88E5);
inline constexpr QColor blue700 = argb(0xFF1976D2);
inline constexpr QColor blue800 = argb(0xFF1565C0);
inline constexpr QColor blue900 = argb(0xFF0D47A1);
inline constexpr QColor blueAccent = argb(0xFF448AFF);
inline constexpr QColor blueAccent100 = argb(0xFF82B1FF);
inline constexpr QColor blueAccent200 = argb(0xFF448AFF);
inline constexpr QColor blueAccent400 = argb(0xFF2979FF);
inline constexpr QColor blueAccent700 = argb(0xFF2962FF);

// lightBlue matches lightBlue500, and lightBlueAccent matches lightBlueAccent200.
inline constexpr QColor lightBlue = argb(0xFF03A9F4);
inline constexpr QColor lightBlue50 = argb(0xFFE1F5FE);
inline constexpr QColor lightBlue100 = argb(0xFFB3E5FC);
inline constexpr QColor lightBlue200 = argb(0xFF81D4FA);
inline constexpr QColor lightBlue300 = argb(0xFF4FC3F7);
inline constexpr QColor lightBlue400 = argb(0xFF29B6F6);
inline constexpr QColor lightBlue500 = argb(0xFF03A9F4);
inline constexpr QColor lightBlue600 = argb(0xFF039BE5);
inline constexpr QColor lightBlue700 = argb(0xFF0288D1);
inline constexpr QColor lightBlue800 = argb(0xFF0277BD);
inline constexpr QColor lightBlue900 = argb(0xFF01579B);
inline constexpr QColor lightBlueAccent = argb(0xFF40C4FF);
inline constexpr QColor lightBlueAccent100 = argb(0xFF80D8FF);
inline constexpr QColor lightBlueAccent200 = argb(0xFF40C4FF);
inline constexpr QColor lightBlueAccent400 = argb(0xFF00B0FF);
inline constexpr QColor lightBlueAccent700 = argb(0xFF0091EA);

// cyan matches cyan500, and cyanAccent matches cyanAccent200.
inline constexpr QColor cyan = argb(0xFF00BCD4);
inline constexpr QColor cyan50 = argb(0xFFE0F7FA);
inline constexpr QColor cyan100 = argb(0xFFB2EBF2);
inline constexpr QColor cyan200 = argb(0xFF80DEEA);
inline constexpr QColor cyan300 = argb(0xFF4DD0E1);
inline constexpr QColor cyan400 = argb(0xFF26C6DA);
inline constexpr QColor cyan500 = argb(0xFF00BCD4);
inline constexpr QColor cyan600 = argb(0xFF00ACC1);
inline constexpr QColor cyan700 = argb(0xFF0097A7);
inline constexpr QColor cyan800 = argb(0xFF00838F);
inline constexpr QColor cyan900 = argb(0xFF006064);
inline constexpr QColor cyanAccent = argb(0xFF18FFFF);
inline constexpr QColor cyanAccent100 = argb(0xFF84FFFF);
inline constexpr QColor cyanAccent200 = argb(0xFF18FFFF);
inline constexpr QColor cyanAccent400 = argb(0xFF00E5FF);
inline constexpr QColor cyanAccent700 = argb(0xFF00B8D4);

// teal matches teal500, and tealAccent matches tealAccent200.
inline constexpr QColor teal = argb(0xFF009688);
inline constexpr QColor teal50 = argb(0xFFE0F2F1);
inline constexpr QColor teal100 = argb(0xFFB2DFDB);
inline constexpr QColor teal200 = argb(0xFF80CBC4);
inline constexpr QColor teal300 = argb(0xFF4DB6AC);
inline constexpr QColor teal400 = argb(0xFF26A69A);
inline constexpr QColor teal500 = argb(0xFF009688);
inline constexpr QColor teal600 = argb(0xFF00897B);
inline constexpr QColor teal700 = argb(0xFF00796B);
inline constexpr QColor teal800 = argb(0xFF00695C);
inline constexpr QColor teal900 = argb(0xFF004D40);
inline constexpr QColor tealAccent = argb(0xFF64FFDA);
inline constexpr QColor tealAccent100 = argb(0xFFA7FFEB);
inline constexpr QColor tealAccent200 = argb(0xFF64FFDA);
inline constexpr QColor tealAccent400 = argb(0xFF1DE9B6);
inline constexpr QColor tealAccent700 = argb(0xFF00BFA5);

// green matches green500, and greenAccent matches greenAccent200. Accent names map to A shades, so
// greenAccent400 is A400.
inline constexpr QColor green = argb(0xFF4CAF50);
inline constexpr QColor green50 = argb(0xFFE8F5E9);
inline constexpr QColor green100 = argb(0xFFC8E6C9);
inline constexpr QColor green200 = argb(0xFFA5D6A7);
inline constexpr QColor green300 = argb(0xFF81C784);
inline constexpr QColor green400 = argb(0xFF66BB6A);
inline constexpr QColor green500 = argb(0xFF4CAF50);
inline constexpr QColor green600 = argb(0xFF43A047);
inline constexpr QColor green700 = argb(0xFF388E3C);
inline constexpr QColor green800 = argb(0xFF2E7D32);
inline constexpr QColor green900 = argb(0xFF1B5E20);
inline constexpr QColor greenAccent = argb(0xFF69F0AE);
inline constexpr QColor greenAccent100 = argb(0xFFB9F6CA);
inline constexpr QColor greenAccent200 = argb(0xFF69F0AE);
inline constexpr QColor greenAccent400 = argb(0xFF00E676);
inline constexpr QColor greenAccent700 = argb(0xFF00C853);

// lightGreen matches lightGreen500, and lightGreenAccent matches lightGreenAccent200.
inline constexpr QColor lightGreen = argb(0xFF8BC34A);
inline constexpr QColor lightGreen50 = argb(0xFFF1F8E9);
inline constexpr QColor lightGreen100 = argb(0xFFDCEDC8);
inline constexpr QColor lightGreen200 = argb(0xFFC5E1A5);
inline constexpr QColor lightGreen300 = argb(0xFFAED581);
inline constexpr QColor lightGreen400 = argb(0xFF9CCC65);
inline constexpr QColor lightGreen500 = argb(0xFF8BC34A);
inline constexpr QColor lightGreen600 = argb(0xFF7CB342);
inline constexpr QColor lightGreen700 = argb(0xFF689F38);
inline constexpr QColor lightGreen800 = argb(0xFF558B2F);
inline constexpr QColor lightGreen900 = argb(0xFF33691E);
inline constexpr QColor lightGreenAccent = argb(0xFFB2FF59);
inline constexpr QColor lightGreenAccent100 = argb(0xFFCCFF90);
inline constexpr QColor lightGreenAccent200 = argb(0xFFB2FF59);
inline constexpr QColor lightGreenAccent400 = argb(0xFF76FF03);
inline constexpr QColor lightGreenAccent700 = argb(0xFF64DD17);

// lime matches lime500, and limeAccent matches limeAccent200.
inline constexpr QColor lime = argb(0xFFCDDC39);
inline constexpr QColor lime50 = argb(0xFFF9FBE7);
inline constexpr QColor lime100 = argb(0xFFF0F4C3);
inline constexpr QColor lime200 = argb(0xFFE6EE9C);
inline constexpr QColor lime300 = argb(0xFFDCE775);
inline constexpr QColor lime400 = argb(0xFFD4E157);
inline constexpr QColor lime500 = argb(0xFFCDDC39);
inline constexpr QColor lime600 = argb(0xFFC0CA33);
inline constexpr QColor lime700 = argb(0xFFAFB42B);
inline constexpr QColor lime800 = argb(0xFF9E9D24);
inline constexpr QColor lime900 = argb(0xFF827717);
inline constexpr QColor limeAccent = argb(0xFFEEFF41);
inline constexpr QColor limeAccent100 = argb(0xFFF4FF81);
inline constexpr QColor limeAccent200 = argb(0xFFEEFF41);
inline constexpr QColor limeAccent400 = argb(0xFFC6FF00);
inline constexpr QColor limeAccent700 = argb(0xFFAEEA00);

// yellow matches yellow500, and yellowAccent matches yellowAccent200.
inline constexpr QColor yellow = argb(0xFFFFEB3B);
inline constexpr QColor yellow50 = argb(0xFFFFFDE7);
inline constexpr QColor yellow100 = argb(0xFFFFF9C4);
inline constexpr QColor yellow200 = argb(0xFFFFF59D);
inline constexpr QColor yellow300 = argb(0xFFFFF176);
inline constexpr QColor yellow400 = argb(0xFFFFEE58);
inline constexpr QColor yellow500 = argb(0xFFFFEB3B);
inline constexpr QColor yellow600 = argb(0xFFFDD835);
inline constexpr QColor yellow700 = argb(0xFFFBC02D);
inline constexpr QColor yellow800 = argb(0xFFF9A825);
inline constexpr QColor yellow900 = argb(0xFFF57F17);
inline constexpr QColor yellowAccent = argb(0xFFFFFF00);
inline constexpr QColor yellowAccent100 = argb(0xFFFFFF8D);
inline constexpr QColor yellowAccent200 = argb(0xFFFFFF00);
inline constexpr QColor yellowAccent400 = argb(0xFFFFEA00);
inline constexpr QColor yellowAccent700 = argb(0xFFFFD600);

// amber matches amber500, and amberAccent matches amberAccent200.
inline constexpr QColor amber = argb(0xFFFFC107);
inline constexpr QColor amber50 = argb(0xFFFFF8E1);
inline constexpr QColor amber100 = argb(0xFFFFECB3);
inline constexpr QColor amber200 = argb(0xFFFFE082);
inline constexpr QColor amber300 = argb(0xFFFFD54F);
inline constexpr QColor amber400 = argb(0xFFFFCA28);
inline constexpr QColor amber500 = argb(0xFFFFC107);
inline constexpr QColor amber600 = argb(0xFFFFB300);
inline constexpr QColor amber700 = argb(0xFFFFA000);
inline constexpr QColor amber800 = argb(0xFFFF8F00);
inline constexpr QColor amber900 = argb(0xFFFF6F00);
inline constexpr QColor amberAccent = argb(0xFFFFD740);
inline constexpr QColor amberAccent100 = argb(0xFFFFE57F);
inline constexpr QColor amberAccent200 = argb(0xFFFFD740);
inline constexpr QColor amberAccent400 = argb(0xFFFFC400);
inline constexpr QColor amberAccent700 = argb(0xFFFFAB00);

// orange matches orange500, and orangeAccent matches orangeAccent200.
inline constexpr QColor orange = argb(0xFFFF9800);
inline constexpr QColor orange50 = argb(0xFFFFF3E0);
inline constexpr QColor orange100 = argb(0xFFFFE0B2);
inline constexpr QColor orange200 = argb(0xFFFFCC80);
inline constexpr QColor orange300 = argb(0xFFFFB74D);
inline constexpr QColor orange400 = argb(0xFFFFA726);
inline constexpr QColor orange500 = argb(0xFFFF9800);
inline constexpr QColor orange600 = argb(0xFFFB8C00);
inline constexpr QColor orange700 = argb(0xFFF57C00);
inline constexpr QColor orange800 = argb(0xFFEF6C00);
inline constexpr QColor orange900 = argb(0xFFE65100);
inline constexpr QColor orangeAccent = argb(0xFFFFAB40);
inline constexpr QColor orangeAccent100 = argb(0xFFFFD180);
inline constexpr QColor orangeAccent200 = argb(0xFFFFAB40);
inline constexpr QColor orangeAccent400 = argb(0xFFFF9100);
inline constexpr QColor orangeAccent700 = argb(0xFFFF6D00);

// deepOrange matches deepOrange500, and deepOrangeAccent matches deepOrangeAccent200.
inline constexpr QColor deepOrange = argb(0xFFFF5722);
inline constexpr QColor deepOrange50 = argb(0xFFFBE9E7);
inline constexpr QColor deepOrange100 = argb(0xFFFFCCBC);
inline constexpr QColor deepOrange200 = argb(0xFFFFAB91);
inline constexpr QColor deepOrange300 = argb(0xFFFF8A65);
inline constexpr QColor deepOrange400 = argb(0xFFFF7043);
inline constexpr QColor deepOrange500 = argb(0xFFFF5722);
inline constexpr QColor deepOrange600 = argb(0xFFF4511E);
inline constexpr QColor deepOrange700 = argb(0xFFE64A19);
inline constexpr QColor deepOrange800 = argb(0xFFD84315);
inline constexpr QColor deepOrange900 = argb(0xFFBF360C);
inline constexpr QColor deepOrangeAccent = argb(0xFFFF6E40);
inline constexpr QColor deepOrangeAccent100 = argb(0xFFFF9E80);
inline constexpr QColor deepOrangeAccent200 = argb(0xFFFF6E40);
inline constexpr QColor deepOrangeAccent400 = argb(0xFFFF3D00);
inline constexpr QColor deepOrangeAccent700 = argb(0xFFDD2C00);

// brown has only the plain name and shades 50 to 900; no brownAccent constant exists. brown
// matches brown500.
inline constexpr QColor brown = argb(0xFF795548);
inline constexpr QColor brown50 = argb(0xFFEFEBE9);
inline constexpr QColor brown100 = argb(0xFFD7CCC8);
inline constexpr QColor brown200 = argb(0xFFBCAAA4);
inline constexpr QColor brown300 = argb(0xFFA1887F);
inline constexpr QColor brown400 = argb(0xFF8D6E63);
inline constexpr QColor brown500 = argb(0xFF795548);
inline constexpr QColor brown600 = argb(0xFF6D4C41);
inline constexpr QColor brown700 = argb(0xFF5D4037);
inline constexpr QColor brown800 = argb(0xFF4E342E);
inline constexpr QColor brown900 = argb(0xFF3E2723);

// grey has no accent constants. Besides 50 to 900 it has grey350 and grey850, listed after
// grey900, so the constants are not in shade order. grey matches grey500.
inline constexpr QColor grey = argb(0xFF9E9E9E);
inline constexpr QColor grey50 = argb(0xFFFAFAFA);
inline constexpr QColor grey100 = argb(0xFFF5F5F5);
inline constexpr QColor grey200 = argb(0xFFEEEEEE);
inline constexpr QColor grey300 = argb(0xFFE0E0E0);
inline constexpr QColor grey400 = argb(0xFFBDBDBD);
inline constexpr QColor grey500 = argb(0xFF9E9E9E);
inline constexpr QColor grey600 = argb(0xFF757575);
inline constexpr QColor grey700 = argb(0xFF616161);
inline constexpr QColor grey800 = argb(0xFF424242);
inline constexpr QColor grey900 = argb(0xFF212121);
// grey350 lies between grey300 and grey400 in the scale, and grey850 lies between grey800 and
// grey900.
inline constexpr QColor grey350 = argb(0xFFD6D6D6);
inline constexpr QColor grey850 = argb(0xFF303030);

// blueGrey has no accent constants, and blueGrey matches blueGrey500.
inline constexpr QColor blueGrey = argb(0xFF607D8B);
inline constexpr QColor blueGrey50 = argb(0xFFECEFF1);
inline constexpr QColor blueGrey100 = argb(0xFFCFD8DC);
inline constexpr QColor blueGrey200 = argb(0xFFB0BEC5);
inline constexpr QColor blueGrey300 = argb(0xFF90A4AE);
inline constexpr QColor blueGrey400 = argb(0xFF78909C);
inline constexpr QColor blueGrey500 = argb(0xFF607D8B);
inline constexpr QColor blueGrey600 = argb(0xFF546E7A);
inline constexpr QColor blueGrey700 = argb(0xFF455A64);
inline constexpr QColor blueGrey800 = argb(0xFF37474F);
inline constexpr QColor blueGrey900 = argb(0xFF263238);

}  // namespace fw::colors
