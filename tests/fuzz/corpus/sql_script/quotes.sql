CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET x = CASE WHEN 1 THEN 'a;b' END; END;
-- c;
/* ; */ SELECT "x;", [y;], `z;` FROM t; ;; SELECT 'it''s';
/* open