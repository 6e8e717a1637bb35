% The short operators of the page text.
/TR { translate } bind def
/ROT { rotate } bind def
/MT { moveto } bind def
/LT { lineto } bind def
/CP { closepath } bind def
/NP { newpath } bind def
/SRGB { setrgbcolor } bind def
% Where the interpreter can, a point is painted when the shape covers its
% centre, as the screen paints its pixels.
/.setfilladjust2 where { pop 0 0 .setfilladjust2 } if
true setstrokeadjust
% Lines of one point or less are the thinnest the device draws, as the
% screen draws them one pixel wide.
/setlinewidth { dup 1 le { pop 0 } if //setlinewidth } bind def
0 setlinewidth
