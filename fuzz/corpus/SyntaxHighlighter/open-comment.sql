SELECT a FROM t -- c
/* open