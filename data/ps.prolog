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
