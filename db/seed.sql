-- Rows the database ships with. Run after schema.sql on the new file.

-- The administrator. pd stays empty here: the build stores the salted hash of the initial
-- password afterwards.
INSERT INTO userk (dm, loginuser, pd, userid) VALUES ('admin', '系统管理员', '', '001');

-- Function catalogue. The names must equal the object names of the main menu's menus and items
-- exactly, letter case included, or grants made from them enable nothing. The help menu is not
-- subject to rights and is left out, as are the separators.
INSERT INTO fcd (ownerename, ownercname) VALUES
    ('m_jcsjgl', '基础数据管理'),
    ('m_rccl', '日常处理'),
    ('m_dqgl', '到期管理'),
    ('m_cxcjbb', '查询统计报表管理'),
    ('m_xtwh', '系统维护'),
    ('m_tcgl', '退出管理');

INSERT INTO scd (ownerename, funcename, funccname) VALUES
    ('m_jcsjgl', 's_bmmcgl', '编码名称管理'),
    ('m_jcsjgl', 's_sscdgl', '所属车队管理'),
    ('m_jcsjgl', 's_bmxxsz', '部门信息设置'),
    ('m_jcsjgl', 's_ygxx', '员工/驾驶员信息'),
    ('m_jcsjgl', 's_wldwxx', '往来单位信息'),
    ('m_jcsjgl', 's_cldagl', '车辆档案管理'),
    ('m_jcsjgl', 'N5', '维修单位设置'),
    ('m_jcsjgl', 'N7', '配件信息设置'),
    ('m_jcsjgl', 'N20', '维修项目设置'),
    ('m_rccl', 'N21', '派车登记管理'),
    ('m_rccl', 'N22', '交车管理'),
    ('m_rccl', 's_jygl', '车辆加油管理'),
    ('m_rccl', 's_gfgl', '规费管理'),
    ('m_rccl', 's_wzjl', '违章记录'),
    ('m_rccl', 's_sgjl', '事故记录'),
    ('m_rccl', 's_njjl', '年检记录'),
    ('m_rccl', 's_bxjl', '保险记录'),
    ('m_rccl', 'N12', '油卡信息'),
    ('m_rccl', 'N15', '主卡和单卡充值'),
    ('m_rccl', 'N16', '主卡分配副卡金额管理'),
    ('m_rccl', 'N17', '主卡分配金额查询'),
    ('m_rccl', 'N18', '副卡充值金额查询'),
    ('m_rccl', 'N19', '维修登记管理'),
    ('m_dqgl', 's_dqtx', '到期提醒'),
    ('m_cxcjbb', 's_clyhtj', '车辆油耗统计'),
    ('m_cxcjbb', 's_clfymxcx', '车辆加油统计'),
    ('m_cxcjbb', 's_clfyhztj', '卡加油统计(给车加油统计)'),
    ('m_xtwh', 's_czygl', '操作员管理'),
    ('m_xtwh', 's_sqgl', '操作授权管理'),
    ('m_xtwh', 's_sjbf', '数据备份恢复'),
    ('m_xtwh', 's_csh', '系统初始化'),
    ('m_tcgl', 's_tc', '退出');

-- The administrator holds every function of the catalogue, each menu followed by its items.
INSERT INTO yhqxb (loginuser, funcename, funccname)
    SELECT 'admin', name, caption FROM (
        SELECT f.iid AS menu, 0 AS pos, f.ownerename AS name, f.ownercname AS caption FROM fcd f
        UNION ALL
        SELECT f.iid, s.iid, s.funcename, s.funccname FROM scd s JOIN fcd f ON f.ownerename = s.ownerename
    )
    ORDER BY menu, pos;
