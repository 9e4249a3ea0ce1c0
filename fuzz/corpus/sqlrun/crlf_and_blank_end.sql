SELECT 1
 FROM one;
*comment


